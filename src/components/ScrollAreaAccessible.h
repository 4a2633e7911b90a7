#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace sablewick {

// What assistive tools read of a plain scroll area (a scroll area of the kit's forms and lists):
// its viewport, the scroll bars shown and the corner widget shown, as Qt lists them. Qt's own
// interface takes the child at the index a tool asks for without looking whether there is one,
// and a tool asks by an index it counted a moment before: a scroll bar that went in between (its
// window put away for a recording, its content shrunk) read past the list and ended the program.
// This one answers nothing past the end. Null for any other class than the two plain ones.
QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object);

}  // namespace sablewick
