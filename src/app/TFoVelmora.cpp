#include "app/TFoVelmora.h"

#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/DataUpgrade.h"

#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

namespace velmora {

TFoVelmora::TFoVelmora(const ProgramDir& programDir, const Settings& settings, QWidget* parent)
    : QMainWindow(parent), m_programDir(programDir), m_settings(settings)
{
    setObjectName(QStringLiteral("FoVelmora"));
    setWindowTitle(QStringLiteral("??"));
    move(80, 50);
    resize(703, 514);
    auto* f1 = new QLabel(QStringLiteral(" F1"), this);
    auto* help = new QLabel(QStringLiteral(" Nápověda"), this);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(f1);
    statusBar()->addWidget(help, 1);
}

void TFoVelmora::startUp()
{
    const MessageFn showBox = [this](MessageKind kind, const QString& text) {
        if (kind == MessageKind::Error)
            QMessageBox::critical(this, QStringLiteral("Velmora"), text);
        else
            QMessageBox::information(this, QStringLiteral("Velmora"), text);
    };
    const auto name = ConnectionSettings::databaseName(m_settings);
    if (!name) {
        showBox(MessageKind::Error, name.message());
        return;
    }
    setWindowTitle(*name);
    const auto params = ConnectionSettings::build(m_settings, m_programDir, LoginKind::Own, *name);
    if (!params) {
        showBox(MessageKind::Error, params.message());
        return;
    }
    if (Status s = m_db.open(*params); !s) {
        showBox(MessageKind::Error, QStringLiteral(" Připojení k databási %1 se nezdařilo !\n"
                                                   " Byla již provedena instalace nové databáze ?\n"
                                                   " (Nabídka 5.Servis->4.Instalace->1.Nová databáze)")
                                        .arg(*name));
        return;
    }
    m_dataVersionOk = DataUpgrade(m_db, showBox).upgrade();
    if (!m_dataVersionOk) {
        showBox(MessageKind::Information,
                QStringLiteral("Chybná verze datového souboru.\n     Databázi nelze použít!"));
        m_db.close();
    }
}

} // namespace velmora
