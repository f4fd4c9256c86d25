/*
 * Turns the dataset's signals into changed(hard) for one control, and registers the control's
 * commit with the dataset under the control as its parent. Field lookups go through the dataset
 * each time, so a field that appears later is found.
 */
#include "widgets/FieldLink.h"

namespace velmora {

FieldLink::FieldLink(QObject* control) : QObject(control) {}

void FieldLink::bind(Dataset* dataset, const QString& fieldName, std::function<Status()> commit)
{
    // Rebinding drops the old dataset's connections so that it no longer refreshes the control.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_field = fieldName;
    if (dataset) {
        auto hard = [this] { emit changed(true); };
        for (auto signal : {&Dataset::scrolled, &Dataset::opened, &Dataset::closed, &Dataset::rowsReset,
                            &Dataset::posted, &Dataset::cancelled})
            connect(dataset, signal, this, hard);
        connect(dataset, &Dataset::stateChanged, this, hard);
        connect(dataset, &Dataset::fieldChanged, this, [this](Field* f) {
            if (f == field())
                emit changed(true);
        });
        connect(dataset, &Dataset::rowChanged, this, [this](int row) {
            // A negative row, or the cursor's own row, gives a soft change; a change to any other
            // row is ignored.
            if (row < 0 || (m_dataset && row == m_dataset->recNo()))
                emit changed(false);
        });
        if (commit)
            dataset->addPendingInput(parent(), std::move(commit));
    }
    // The immediate hard change shows the new binding at once, including an empty value when the
    // dataset is null.
    emit changed(true);
}

Field* FieldLink::field() const
{
    return m_dataset ? m_dataset->field(m_field) : nullptr;
}

bool FieldLink::canEdit() const
{
    const Field* f = field();
    // A non-null field implies a dataset, so m_dataset is safe to use here.
    return f && m_dataset->isEditing() && !f->isReadOnly();
}

QVariant FieldLink::value() const
{
    const Field* f = field();
    // An inactive dataset gives an empty QVariant instead of a stale value.
    return f && m_dataset->isActive() ? f->value() : QVariant();
}

} // namespace velmora
