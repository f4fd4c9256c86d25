#pragma once

#include "data/Dataset.h"

#include <QCheckBox>

namespace velmora {

class FieldLink;

// A check box bound to a flag, or to a one-letter code whose two values the field's display format
// names ("A;N": checked is "A", unchecked "N"). Clicks change the field only while the dataset is
// being edited or inserted.
class DbCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    explicit DbCheckBox(const QString& text, QWidget* parent = nullptr);

    void setField(Dataset* dataset, const QString& field);
    Field* field() const;

protected:
    void nextCheckState() override;

private:
    void refresh();
    QString checkedValue() const;
    QString uncheckedValue() const;

    FieldLink* m_link;
};

} // namespace velmora
