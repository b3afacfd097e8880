#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vellicor::platform {
class Random;
}

namespace vellicor::rotation {

// Random order as a shuffled pass over the pictures of the list: every
// picture has its turn once before any has a second.
struct RandomPass {
    QByteArray list;   // the fingerprint of the folder and names it was made for
    QStringList order; // the names, in the order of their turns
    int next = 0;      // how many of them have had their turn
    // The pass after this one, made early so its first pictures can be
    // decoded ahead; kept in memory only.
    std::optional<QStringList> following;
};

// What a pass is taken from: the list's names, each one's position, and
// which positions the exclude list leaves.
struct PassList {
    const QStringList &names;
    const QHash<QString, int> &positions;
    const std::vector<bool> &allowed;
};

// Names folder and the set of names: the same for the same pictures in any
// order, different when one is added, removed or renamed, or the folder is
// another.
QByteArray listFingerprint(const QString &folder, const QStringList &names);

// A new pass over the list for changes of n pictures: the allowed names in
// random order, where no name of recent (the pictures shown last, least
// recent first, as if they came right before the pass) comes again within
// two changes' worth of places (2n - 1; n - 1 when the list holds fewer than
// 2n allowed pictures), while other allowed names are left (then the least
// recent goes first). After them the names excluded now, in list order,
// whose turn is passed over while they stay excluded.
QStringList shuffledPass(const PassList &list, const QStringList &recent, int n,
                         platform::Random &random);

// Whether the picture at a list position can be set this turn.
using PassUsable = std::function<bool(int position)>;

// The next n different pictures of the pass (list positions), in the order
// of their turns: excluded names and unusable pictures use up their turn
// unshown. When the pass ends a new one is made (pass.following when there
// is one), as shuffledPass makes it after the pictures just shown: no
// picture comes twice in one change, nor in two changes in a row, while the
// list allows. Each position is judged at most once; fewer than n come back
// when the list holds fewer usable pictures, or once stopped() says so. The
// pass must have been made for list. made, when given, receives a pass made
// on the way.
std::vector<int> takeFromPass(RandomPass &pass, int n, const PassList &list,
                              const PassUsable &usable, platform::Random &random,
                              const std::function<bool()> &stopped = {},
                              std::optional<QStringList> *made = nullptr);

// The pass as the lines of its file: the fingerprint, the number of names
// that had their turn, then the names. A name holding a line break is left
// out (no line-based file holds one) and counted as not there.
QStringList passLines(const RandomPass &pass);

// The pass the lines hold when they are whole and made for list (the
// fingerprint given): names of the list that could not be stored (a line
// break in them) are given their turn at its end. nullopt for anything
// else, so that a new pass is made.
std::optional<RandomPass> passFromLines(const QStringList &lines, const QByteArray &fingerprint,
                                        const PassList &list);

} // namespace vellicor::rotation
