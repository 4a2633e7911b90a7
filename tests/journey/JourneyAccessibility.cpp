// libatspi first: its GLib headers use words that Qt defines as macros.
#include <atspi/atspi.h>

#include "journey/JourneyAccessibility.h"

#include <QRegularExpression>

#include <functional>

namespace sablewick::journey {
namespace {

// One showing control as the bus reports it: its role name, its accessible name and its extents on
// the screen.
struct Node {
    QString role;
    QString name;
    QRect rect;
};

// Takes ownership of a GLib string. It copies the string into a QString and frees it, so the
// caller must not use `text` afterwards. A null pointer gives a null QString.
QString takeString(gchar* text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// Answers false when the control reports no state set. The state set is released before the result
// is returned.
bool isShowing(AtspiAccessible* accessible)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    return showing;
}

// Gives an empty QRect when the control has no component interface or reports no extents. Errors
// are freed and otherwise ignored, so that such a control simply fails the `!node.rect.isEmpty()`
// test in findNode.
QRect extents(AtspiAccessible* accessible)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component)
        return {};
    GError* error = nullptr;
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error)
        g_error_free(error);
    if (!r)
        return {};
    const QRect rect(r->x, r->y, r->width, r->height);
    g_free(r);
    return rect;
}

// Visits the showing controls below `accessible` until `visit` answers true.
bool walk(AtspiAccessible* accessible, const std::function<bool(const Node&)>& visit, int depth = 0)
{
    // Stops the recursion 41 levels below the start, so a very deep tree ends the walk before it
    // can exhaust the stack.
    if (depth > 40)
        return false;
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, nullptr);
        if (!child)
            continue;
        bool done = false;
        // Only showing children are visited or entered, so a hidden container hides its whole
        // subtree. A node is visited before its children, so a container is reported ahead of what
        // it contains.
        if (isShowing(child)) {
            const Node node{takeString(atspi_accessible_get_role_name(child, nullptr)),
                            takeString(atspi_accessible_get_name(child, nullptr)), extents(child)};
            done = visit(node) || walk(child, visit, depth + 1);
        }
        // The child is released before the early return, so a walk that stops part way through
        // holds no references.
        g_object_unref(child);
        if (done)
            return true;
    }
    return false;
}

// Walks every application of the process (a process has one; the search is by process id).
bool walkProcess(qint64 pid, const std::function<bool(const Node&)>& visit)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return false;
    bool done = false;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && !done; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application)
            continue;
        // The comparison widens both sides to qint64, so a pid of 0 matches only an application
        // that reports 0.
        if (static_cast<qint64>(atspi_accessible_get_process_id(application, nullptr)) == pid) {
            // The program changes between two looks: read it anew each time.
            atspi_accessible_clear_cache(application);
            done = walk(application, visit);
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return done;
}

}  // namespace

void JourneyAccessibility::connect()
{
    // The static initialiser runs once per process, even when several threads call in at once.
    // Later calls do nothing.
    static const bool connected = [] {
        atspi_init();
        // A busy machine answers slowly; a program that does not answer at all fails the look.
        atspi_set_timeout(10000, 15000);
        return true;
    }();
    (void)connected;
}

namespace {

// The first showing control of the process whose name and role match, inside `within` when given.
std::optional<Node> findNode(qint64 pid, const QString& name, const QString& role, const QRect& within)
{
    JourneyAccessibility::connect();
    // The anchored pattern has to match the whole name. For example, "New" does not match "New
    // recording". The name is a regex, so characters such as "." and "(" need escaping to match
    // literally.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
    std::optional<Node> found;
    walkProcess(pid, [&](const Node& node) {
        // A match must have non-empty extents. With `within` given, the control's whole rectangle
        // must lie inside that rectangle.
        if ((role.isEmpty() || node.role == role) && pattern.match(node.name).hasMatch() && !node.rect.isEmpty()
            && (within.isEmpty() || within.contains(node.rect))) {
            found = node;
            return true;
        }
        return false;
    });
    return found;
}

}  // namespace

std::optional<QRect> JourneyAccessibility::find(qint64 pid, const QString& name, const QString& role,
                                                const QRect& within)
{
    const std::optional<Node> node = findNode(pid, name, role, within);
    return node ? std::optional<QRect>(node->rect) : std::nullopt;
}

std::optional<QString> JourneyAccessibility::nameOf(qint64 pid, const QString& name, const QString& role)
{
    const std::optional<Node> node = findNode(pid, name, role, {});
    return node ? std::optional<QString>(node->name) : std::nullopt;
}

QString JourneyAccessibility::describe(qint64 pid)
{
    connect();
    QString lines;
    walkProcess(pid, [&](const Node& node) {
        // Builds one line per control, for example "push button 'New recording' 10,40 120x30". The
        // visitor always returns false, so the walk covers the whole tree.
        lines += QStringLiteral("%1 '%2' %3,%4 %5x%6\n")
                     .arg(node.role, node.name)
                     .arg(node.rect.x())
                     .arg(node.rect.y())
                     .arg(node.rect.width())
                     .arg(node.rect.height());
        return false;
    });
    return lines;
}

}  // namespace sablewick::journey
