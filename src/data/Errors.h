#pragma once

#include <QString>
#include <exception>

// The silent abort: ends the operation under way; nobody shows a message for it.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// Every error of the data layer and the rules above it carries the text the user sees.
class DataError : public std::exception
{
public:
    explicit DataError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The books cannot be reached any more (the server stopped, the network went): what is still
// to be done in them has to wait, what is only in the window may still be dropped.
class ConnectionLost : public DataError
{
public:
    using DataError::DataError;
};

// The platform's own wordings of the record set's refusals.
namespace DataErrors {
inline const char *const NotEditing = "Dataset not in edit or insert mode";
inline const char *const Closed = "Cannot perform this operation on a closed dataset";
inline const char *const Empty = "Cannot perform this operation on an empty dataset";
inline const char *const FieldNotFound = "Field '%1' not found";
inline const char *const FieldRequired = "Field '%1' must have a value";
inline const char *const RecordNotFound = "Record not found";
inline const char *const ReadOnly = "Cannot modify a read-only dataset";
inline const char *const PendingChanges = "Must apply updates before refreshing data";
} // namespace DataErrors

[[noreturn]] void throwDataError(const char *wording, const QString &arg = QString());

// The text shown in the standard error box: a full stop is added when the text's last
// character sorts after ".".
QString errorBoxText(const QString &text);
