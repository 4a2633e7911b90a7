#pragma once

#include <QString>

#include <string>

namespace sablewick::RecoveryCopy {

struct SetAside {
    bool moved = false;  // false: the copy still lies where the next copy would go
    QString notice;      // what the user is told: what happened and where the copy is
};

// Puts an earlier run's recovery copy that this run cannot read (damaged, unreadable, of a newer
// version: `reason`) out of the way of the next copy, which would otherwise replace it: it is
// renamed beside itself with the time, where the user can still look into it. A warning names both
// places and the reason. The notice names the copy as the last `edit`'s ("edit", "image edit").
SetAside setAside(const QString& path, const std::string& reason, const QString& edit = QStringLiteral("edit"));

}  // namespace sablewick::RecoveryCopy
