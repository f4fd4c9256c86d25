#pragma once

#include "data/Dataset.h"

#include <QPlainTextEdit>

namespace velmora {

class FieldLink;

// A multi-line text bound to one field; changed only while the dataset is being edited or inserted,
// the text goes into the field when the memo is left or before the dataset posts.
class DbMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);

    void setField(Dataset* dataset, const QString& field);
    Field* field() const;
    Status commit();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh(bool hard);

    FieldLink* m_link;
    bool m_dirty = false;
    bool m_showing = false;
};

} // namespace velmora
