#pragma once

#include "data/Dataset.h"

#include <QLineEdit>

class QValidator;

namespace velmora {

class FieldLink;

// A line edit bound to one field. It shows the field's display text, or its edit text while focused;
// typing follows the field's mask or entry rules and is allowed only while the dataset is being edited
// or inserted. The typed text goes into the field when the edit is left (or before the dataset posts);
// a refused value shows its message through the dataset and the focus returns to the edit, its text
// selected so that typing replaces it. A click into an empty masked edit starts at its first position.
class DbEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);

    void setField(Dataset* dataset, const QString& field);
    Dataset* dataset() const;
    Field* field() const;
    // Hands the typed text to the field now.
    Status commit();

signals:
    void rejected(const QString& message);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // What may be typed; date edits bring their own.
    virtual QValidator* makeValidator(const Field& field);

private:
    void refresh(bool hard);
    void applyRules(const Field& field);

    FieldLink* m_link;
    const Field* m_ruled = nullptr;
    bool m_dirty = false;
    bool m_committing = false;
};

} // namespace velmora
