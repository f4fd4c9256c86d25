#pragma once

#include "data/Dataset.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace velmora {

// What every data-aware control shares: the dataset and field it shows, and a signal whenever it must
// show them again (another row, another state, a changed value). Typed text the control still holds is
// handed over through `commit` before the dataset posts.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldLink(QObject* control);

    void bind(Dataset* dataset, const QString& fieldName, std::function<Status()> commit = {});
    Dataset* dataset() const { return m_dataset; }
    const QString& fieldName() const { return m_field; }
    Field* field() const; // nullptr until the dataset knows the field
    // The control may change the value: the dataset is being edited and the field is writable.
    bool canEdit() const;
    QVariant value() const;

signals:
    // `hard`: another row, state or a new value of this very field - typed text gives way. Otherwise
    // some other value of the row changed and typed text is kept.
    void changed(bool hard);

private:
    QPointer<Dataset> m_dataset;
    QString m_field;
};

} // namespace velmora
