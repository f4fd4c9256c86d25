#pragma once

#include "data/ConnectionParams.h"

#include <QDialog>

class QCheckBox;

namespace velmora {

// The new-database window: four ticked steps over the installation; the program ends afterwards so
// that it starts again on the new database.
class TFoInstDB : public QDialog
{
    Q_OBJECT
public:
    TFoInstDB(ConnectionParams own, ConnectionParams admin, QWidget* parent = nullptr);

Q_SIGNALS:
    void installationFinished(bool success);
    void serverMissing();

private:
    void install();

    ConnectionParams m_own;
    ConnectionParams m_admin;
    QCheckBox* m_steps[4];
};

} // namespace velmora
