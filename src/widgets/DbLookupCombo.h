#pragma once

#include "data/Dataset.h"

#include <QComboBox>
#include <QPointer>

namespace velmora {

class FieldLink;

// A drop-down list bound to a code field: it lists the rows of another dataset (a code list) by one or
// more of its fields and stores the chosen row's key. The choice changes the field only while the
// dataset is being edited or inserted.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget* parent = nullptr);

    void setField(Dataset* dataset, const QString& field);
    Field* field() const;
    // The list: `source`'s rows, stored by `keyField`, shown as `shownFields` joined by " - ".
    void setList(Dataset* source, const QString& keyField, const QStringList& shownFields);
    void reloadList();

private:
    void refresh();
    void chosen(int index);

    FieldLink* m_link;
    QPointer<Dataset> m_source;
    QString m_keyField;
    QStringList m_shown;
    bool m_showing = false;
};

} // namespace velmora
