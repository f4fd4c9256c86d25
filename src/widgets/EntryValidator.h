#pragma once

#include "data/Field.h"

#include <QValidator>

namespace velmora {

// Typing as a field allows it: the character classes of its mask, or its entry rules (digits only,
// letters only) with letters turned as the rules say (capitals, first letter capital).
class EntryValidator : public QValidator
{
    Q_OBJECT
public:
    EntryValidator(const EditMask& mask, Entry entry, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    EditMask m_mask;
    Entry m_entry;
};

} // namespace velmora
