#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

class Field;

// The one value through which a code list opened as a picker hands the chosen row back: up to five
// texts and a date. The field that asked is marked; when its window is activated again it takes the
// first text (only while its dataset is being edited or inserted), and the value and the mark are
// cleared. Esc in the picker clears the value, so the asking field keeps what it had.
class PickResult
{
public:
    static constexpr int kTexts = 5;

    // The application's pick result.
    static PickResult& shared();

    void set(const QStringList& texts, const QDate& date = {});
    void setText(int index, const QString& text);
    QString text(int index = 0) const;
    QDate date() const { return m_date; }
    bool isEmpty() const;
    // Esc in the picker: the value goes, the mark stays until the asking window takes the (empty) result.
    void clear();

    // The asking side. A new request replaces an older one.
    void ask(Field* field);
    Field* asking() const { return m_asking; }
    bool isAsking(const Field* field) const { return field && m_asking == field; }
    // Called when the window of `field` is activated again: writes the first text into the field if
    // this field asked, the text is not empty and its dataset is in edit or insert. The value and the
    // mark are cleared whenever this field asked. Returns whether the field was written.
    bool deliver(Field* field);
    // A field going away must not stay marked.
    void forget(const Field* field);

private:
    std::array<QString, kTexts> m_texts;
    QDate m_date;
    Field* m_asking = nullptr;
};

} // namespace velmora
