#pragma once

#include <QWidget>

namespace velmora {

// The small red "please wait" window shown while a connection is being made. Shown and painted on
// construction, gone on destruction.
class TFoCekat : public QWidget
{
    Q_OBJECT
public:
    explicit TFoCekat(QWidget* mainWindow);
    ~TFoCekat() override;
};

} // namespace velmora
