#pragma once

#include <QString>

#include <functional>

namespace velmora {

enum class MessageKind { Information, Warning, Error };

// How the core tells the user something: the desktop shows a message box, velmora-admin prints it,
// tests collect it. A null function discards the message.
using MessageFn = std::function<void(MessageKind, const QString&)>;

inline void tell(const MessageFn& fn, const QString& text, MessageKind kind = MessageKind::Information)
{
    if (fn)
        fn(kind, text);
}

} // namespace velmora
