#include "widgets/FacilityName.h"

#include "data/Dataset.h"
#include "widgets/DbEdit.h"

#include <QGridLayout>
#include <QLabel>

namespace velmora {

FacilityName::FacilityName(Dataset& parameters, const QString& facilityIcz, QWidget* parent) : QWidget(parent)
{
    if (!parameters.isActive())
        parameters.open();
    // The lookup result, kept for isFound, alone decides whether the name or the red marks show.
    m_found = parameters.locateValue(QStringLiteral("SmlZariz"), facilityIcz);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* missing = new QLabel(QStringLiteral("???"), this);
    missing->setObjectName(QStringLiteral("LbNeniICZ"));
    missing->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    auto* name = new DbEdit(this);
    name->setObjectName(QStringLiteral("EdVNazev"));
    name->setField(&parameters, QStringLiteral("VNazev"));
    name->setReadOnly(true);
    // Without focus, moves through the window's controls never stop on the name.
    name->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(missing, 0, 0);
    layout->addWidget(name, 0, 0);
    name->setVisible(m_found);
    name->raise(); // the red marks beneath show only while the name is hidden
}

} // namespace velmora
