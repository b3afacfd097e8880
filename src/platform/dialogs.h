#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace vellicor::platform {

enum class Icon { None, Information, Exclamation, Critical };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// Modal message and input boxes. Texts are plain text (never markup); a
// carriage return inside a text is a line break; an empty title shows
// "Vellicor".
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // defaultButton, when given, is the button that Enter presses; without it
    // the box's usual one (OK, Yes) is.
    virtual Answer message(const QString &text, Icon icon, Buttons buttons, const QString &title,
                           std::optional<Answer> defaultButton = std::nullopt) = 0;
    // The answer typed; empty when the box was cancelled.
    virtual QString input(const QString &prompt, const QString &title,
                          const QString &defaultAnswer) = 0;
    // A box that nothing waits on: it stays until the user closes it, and
    // the program goes on meanwhile.
    virtual void notice(const QString &text, const QString &title) = 0;
    // The colour chosen, starting from initial; nothing when the box was
    // cancelled.
    virtual std::optional<QColor> colour(const QColor &initial, const QString &title) = 0;
};

// The title a box shows: its own, or "Vellicor" when it has none.
QString boxTitle(const QString &title);
// The text as a box shows it: each carriage return becomes a line break.
QString boxText(const QString &text);

class QtDialogs final : public Dialogs {
public:
    Answer message(const QString &text, Icon icon, Buttons buttons, const QString &title,
                   std::optional<Answer> defaultButton = std::nullopt) override;
    QString input(const QString &prompt, const QString &title,
                  const QString &defaultAnswer) override;
    void notice(const QString &text, const QString &title) override;
    std::optional<QColor> colour(const QColor &initial, const QString &title) override;
};

} // namespace vellicor::platform
