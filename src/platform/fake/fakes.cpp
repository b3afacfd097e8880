#include "fakes.h"

#include <thread>

namespace vellicor::platform::fake {

void FakeWallpaper::refuse(const QString &path, const QString &why)
{
    if (refusalHandler) {
        std::thread worker([&] { refusalHandler(path, why); });
        worker.join();
    }
}

void FakeWallpaper::report(const QString &problem)
{
    if (statusHandler) {
        std::thread worker([&] { statusHandler(problem); });
        worker.join();
    }
}

void FakeWallpaper::note(const QString &text)
{
    if (noteHandler) {
        std::thread worker([&] { noteHandler(text); });
        worker.join();
    }
}

Answer FakeDialogs::message(const QString &text, Icon icon, Buttons buttons, const QString &title,
                            std::optional<Answer> defaultButton)
{
    Box box{false, text, icon, buttons, title, {}, defaultButton};
    boxes.append(box);
    if (onBox)
        onBox(box);
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    if (defaultButton)
        return *defaultButton;
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

QString FakeDialogs::input(const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    Box box{true, prompt, Icon::None, Buttons::OkCancel, title, defaultAnswer, std::nullopt};
    boxes.append(box);
    if (onBox)
        onBox(box);
    if (!inputs.empty()) {
        const QString a = inputs.front();
        inputs.pop_front();
        return a;
    }
    return {};
}

std::optional<QColor> FakeDialogs::colour(const QColor &initial, const QString &title)
{
    Box box{true, QString(), Icon::None, Buttons::OkCancel, title, initial.name(), std::nullopt};
    boxes.append(box);
    if (onBox)
        onBox(box);
    if (colours.empty())
        return std::nullopt;
    const QColor chosen = colours.front();
    colours.pop_front();
    return chosen;
}

void FakeTray::add(const QString &t, const QIcon &)
{
    shown = true;
    tip = t;
    ++addCount;
}

int FakeRandom::uniform(int lo, int hi)
{
    ++draws;
    if (hi < lo)
        return lo;
    int value;
    if (!script.empty()) {
        value = script.front();
        script.pop_front();
    } else {
        value = lo + (draws - 1) % (hi - lo + 1);
    }
    return std::clamp(value, lo, hi);
}

void FakeNetwork::get(const QUrl &url, std::function<void(const FetchResult &)> done)
{
    requests.append(url);
    done(answer);
}

} // namespace vellicor::platform::fake
