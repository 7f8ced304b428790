#pragma once

#include <QString>
#include <exception>

// The one exception class of the program. Every failure that ends a user command is raised as an
// EError (or a subclass) carrying the text the user sees; the command's top level catches it and
// shows the text, and the program keeps running.
class EError : public std::exception
{
public:
    explicit EError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
