#pragma once

#include <QWidget>

namespace velmora {

class Dataset;

// The name of the facility a window works for, over a red "???" (LbNeniICZ) that shows through when the
// facility has no parameters row. `parameters` is positioned on the facility's row when it has one.
class FacilityName : public QWidget
{
    Q_OBJECT
public:
    FacilityName(Dataset& parameters, const QString& facilityIcz, QWidget* parent = nullptr);
    bool isFound() const { return m_found; }

private:
    bool m_found = false;
};

} // namespace velmora
