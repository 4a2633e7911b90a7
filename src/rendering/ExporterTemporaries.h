#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace sablewick {

// The files an export writes on its way: the hidden movie beside the destination, renamed onto it
// at the end, and the synthesised interaction sounds. A process that is killed, or ended by the
// loss of its display, leaves them behind; so each is named after the process that made it,
//
//     <prefix><computer>-<process id>-<UUID><suffix>
//
// and a later launch removes those whose process has ended. The computer is a short tag derived
// from this computer's identity: a folder shared over the network may hold the files of an export
// running on another computer, whose process id means nothing here.
namespace ExporterTemporaries {

// The hidden movie: ".sablewick-export-…" followed by the format's extension.
inline constexpr QLatin1String moviePrefix{".sablewick-export-"};
// The interaction sounds: "Sablewick-interactions-….wav".
inline constexpr QLatin1String soundtrackPrefix{"Sablewick-interactions-"};

// A new name of this process, unlike any other.
QString name(QLatin1String prefix, const QString& suffix);

// The maker of a file, read from its name; none unless the name is exactly one of ours (one of
// the two prefixes with its suffixes, a process id, an upper-case UUID).
struct Owner {
    QString computer;
    qint64 processId = 0;
};
std::optional<Owner> owner(const QString& fileName);
// This computer's tag, as names carry it.
QString computer();
// Whether the owner is a process of this computer that has ended. A process that lives, whoever
// it belongs to, has not, and neither has one of another computer.
bool hasEnded(const Owner& owner);

// Where interaction sounds are written: the program's cache folder, $XDG_CACHE_HOME/Sablewick
// (~/.cache/Sablewick). The soundtrack grows with the edit (128 kB a second, half a gigabyte for
// an hour), and can always be made again: cache material. The runtime folder would keep it in
// memory, on a tmpfs that logind caps at a tenth of it, and is missing outside a login session;
// the shared temporary folder would mix it with every other user's files.
QString soundtrackFolder();

// Removes from `folder` the files of ours whose process has ended: regular files of this user
// whose names owner() reads, of this computer. Nothing else is touched: no other name, no link
// (it is never followed), pipe, device or folder, nothing of a living process or another
// computer. Returns the names removed. May block on a slow file system: call it off the main
// thread. It ends early, before its next file, once `stopped` (when given) says so.
QStringList removeLeftovers(const QString& folder, const std::function<bool()>& stopped = {});

}  // namespace ExporterTemporaries
}  // namespace sablewick
