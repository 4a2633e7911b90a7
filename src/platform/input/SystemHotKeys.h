#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>

namespace sablewick {

// Keys that reach this program whichever application is in front. A key is named by its X11
// keysym and modifier mask (ShiftMask, ControlMask, Mod1Mask for Alt, Mod4Mask for Super); Caps
// Lock and Num Lock never matter. Each desktop has its own way of giving them, or none.
//
// Main thread only: grabs, releases and the handlers all happen there.
class SystemHotKeys {
public:
    // Called once per press (down true) and once per release of a grabbed key, with the id it was
    // grabbed under. A key held down reports one press, not one per auto-repeat.
    using Handler = std::function<void(quint32 id, bool down)>;
    // Called when a desktop that answers later (after a dialog of its own) did not give a key
    // that grab() had asked for, with the reason for the user.
    using RefusalHandler = std::function<void(quint32 id, const QString& reason)>;

    virtual ~SystemHotKeys() = default;

    // False where the desktop lets no program take keys system-wide: every grab then fails, and
    // not because of the key.
    virtual bool systemWide() const { return true; }
    // Why the desktop keeps this key for itself whoever asks (a key that switches consoles), none
    // when it may be given. Such a key can often be grabbed, but never fires.
    virtual std::optional<QString> refusal(quint32 keysym, quint32 modifiers) const
    {
        (void)keysym;
        (void)modifiers;
        return std::nullopt;
    }
    // Takes the key for this id. False when the key cannot be had: another program holds it, the
    // keyboard has no such key, or there is no display to take it on.
    virtual bool grab(quint32 id, quint32 keysym, quint32 modifiers) = 0;
    // Gives back every key taken so far.
    virtual void releaseAll() = 0;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setRefusalHandler(RefusalHandler handler) { m_refusalHandler = std::move(handler); }
    // What the key does, for desktops that list the keys they give to the user.
    void setDescription(quint32 id, const QString& text) { m_descriptions[id] = text; }

protected:
    QString descriptionOf(quint32 id) const
    {
        const auto it = m_descriptions.find(id);
        return it == m_descriptions.end() ? QString() : it->second;
    }
    void deliver(quint32 id, bool down) const
    {
        if (m_handler)
            m_handler(id, down);
    }
    void deliverRefusal(quint32 id, const QString& reason) const
    {
        if (m_refusalHandler)
            m_refusalHandler(id, reason);
    }

private:
    Handler m_handler;
    RefusalHandler m_refusalHandler;
    std::map<quint32, QString> m_descriptions;
};

// A desktop that gives no program keys system-wide (a Wayland session without the global
// shortcuts portal, a run without a display): every key is refused.
class NoSystemHotKeys final : public SystemHotKeys {
public:
    bool systemWide() const override { return false; }
    bool grab(quint32, quint32, quint32) override { return false; }
    void releaseAll() override {}
};

}  // namespace sablewick
