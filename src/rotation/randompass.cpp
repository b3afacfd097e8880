#include "randompass.h"

#include "platform/random.h"
#include "state/textfile.h"

#include <QCryptographicHash>
#include <algorithm>

namespace vellicor::rotation {

namespace {

// Fisher and Yates' shuffle: each place but the last draws once from the
// generator.
void shuffle(QStringList &names, platform::Random &random)
{
    const qsizetype last = names.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        const qsizetype j = random.uniform(int(i), int(last));
        if (j != i)
            names.swapItemsAt(i, j);
    }
}

// The last n allowed names before the turn the pass has reached, least
// recent first: what was shown last, as near as the pass can tell.
QStringList lastShown(const RandomPass &pass, int n, const PassList &list)
{
    QStringList shown;
    for (qsizetype i = std::min<qsizetype>(pass.next, pass.order.size()) - 1;
         i >= 0 && shown.size() < n; --i) {
        const int q = list.positions.value(pass.order.at(i), -1);
        if (q >= 0 && list.allowed[size_t(q)])
            shown.prepend(pass.order.at(i));
    }
    return shown;
}

} // namespace

QByteArray listFingerprint(const QString &folder, const QStringList &names)
{
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(folder.toUtf8());
    for (const QString &name : std::as_const(sorted)) {
        // No file name holds a NUL character: it keeps each name apart.
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(name.toUtf8());
    }
    return hash.result().toHex();
}

QStringList shuffledPass(const PassList &list, const QStringList &recent, int n,
                         platform::Random &random)
{
    // Two changes' worth of places, or one where the list holds fewer.
    const auto allowedCount =
        qsizetype(std::count(list.allowed.cbegin(), list.allowed.cend(), true));
    const int window = allowedCount >= 2 * n ? 2 * n - 1 : allowedCount >= n ? n - 1 : 0;
    // The allowed names of recent, at most the last window of them.
    QStringList stale;
    for (qsizetype i = recent.size() - 1; i >= 0 && stale.size() < window; --i) {
        const int q = list.positions.value(recent.at(i), -1);
        if (q >= 0 && list.allowed[size_t(q)] && !stale.contains(recent.at(i)))
            stale.prepend(recent.at(i));
    }
    QStringList available;
    QStringList excluded;
    for (qsizetype i = 0; i < list.names.size(); ++i) {
        const QString &name = list.names.at(i);
        if (!list.allowed[size_t(i)])
            excluded.append(name);
        else if (stale.isEmpty() || !stale.contains(name))
            available.append(name);
    }
    // Place i is `window` or fewer places after stale[j] while i is below
    // window - k + j + 1, k being the number of stale names: till then the
    // name waits, unless nothing else is left (the least recent goes first).
    const qsizetype k = stale.size();
    qsizetype released = 0;
    QStringList order;
    order.reserve(list.names.size());
    for (qsizetype i = 0; released < k; ++i) {
        while (released < k && i >= window - k + released + 1)
            available.append(stale.at(released++));
        if (released == k)
            break;
        if (available.isEmpty()) {
            order.append(stale.at(released++));
            continue;
        }
        const qsizetype at = random.uniform(0, int(available.size()) - 1);
        order.append(available.at(at));
        available.swapItemsAt(at, available.size() - 1);
        available.removeLast();
    }
    shuffle(available, random);
    order += available;
    order += excluded;
    return order;
}

std::vector<int> takeFromPass(RandomPass &pass, int n, const PassList &list,
                              const PassUsable &usable, platform::Random &random,
                              const std::function<bool()> &stopped,
                              std::optional<QStringList> *made)
{
    std::vector<int> taken;
    const qsizetype count = list.names.size();
    std::vector<bool> looked(size_t(count), false);
    qsizetype lookedCount = 0;
    bool renewed = false;
    while (int(taken.size()) < n && lookedCount < count && !(stopped && stopped())) {
        if (pass.next >= pass.order.size()) {
            // Every picture judged once already would end the loop first.
            if (renewed)
                break;
            // The change that ends the pass, and the one after it, show none
            // of the same pictures while the list allows.
            QStringList recent = lastShown(pass, 2 * n - 1, list);
            for (int q : taken)
                recent.append(list.names.at(q));
            QStringList order = pass.following && pass.following->size() == count
                                    ? *pass.following
                                    : shuffledPass(list, recent, n, random);
            pass.following.reset();
            if (made)
                *made = order;
            pass.order = std::move(order);
            pass.next = 0;
            renewed = true;
            continue;
        }
        const int q = list.positions.value(pass.order.at(pass.next), -1);
        if (q < 0) {
            ++pass.next;
            continue;
        }
        if (looked[size_t(q)]) {
            // Judged at the end of the last pass in this same change: a
            // picture of the new one not judged yet takes its turn first.
            qsizetype j = pass.next + 1;
            for (; j < pass.order.size(); ++j) {
                const int r = list.positions.value(pass.order.at(j), -1);
                if (r >= 0 && !looked[size_t(r)])
                    break;
            }
            if (j == pass.order.size())
                break;
            pass.order.swapItemsAt(pass.next, j);
            continue;
        }
        looked[size_t(q)] = true;
        ++lookedCount;
        ++pass.next;
        if (list.allowed[size_t(q)] && usable(q))
            taken.push_back(q);
    }
    return taken;
}

QStringList passLines(const RandomPass &pass)
{
    QStringList names;
    int stored = 0;
    for (qsizetype i = 0; i < pass.order.size(); ++i) {
        if (textfile::holdsLineBreak(pass.order.at(i)))
            continue;
        names.append(pass.order.at(i));
        if (i < pass.next)
            ++stored;
    }
    return QStringList{QString::fromLatin1(pass.list), QString::number(stored)} + names;
}

std::optional<RandomPass> passFromLines(const QStringList &lines, const QByteArray &fingerprint,
                                        const PassList &list)
{
    if (lines.size() < 2 || lines.at(0) != QString::fromLatin1(fingerprint))
        return std::nullopt;
    bool ok = false;
    const int next = lines.at(1).toInt(&ok);
    if (!ok || next < 0 || next > lines.size() - 2)
        return std::nullopt;
    RandomPass pass;
    pass.list = fingerprint;
    pass.next = next;
    pass.order = lines.sliced(2);
    std::vector<bool> seen(size_t(list.names.size()), false);
    for (const QString &name : std::as_const(pass.order)) {
        const int q = list.positions.value(name, -1);
        if (q < 0 || seen[size_t(q)])
            return std::nullopt;
        seen[size_t(q)] = true;
    }
    for (qsizetype i = 0; i < list.names.size(); ++i) {
        if (seen[size_t(i)])
            continue;
        if (!textfile::holdsLineBreak(list.names.at(i)))
            return std::nullopt;
        pass.order.append(list.names.at(i));
    }
    return pass;
}

} // namespace vellicor::rotation
