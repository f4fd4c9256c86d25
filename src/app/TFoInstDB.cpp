/*
 * A dialog with an OK button and four hidden, disabled tick boxes for the installation steps.
 * Pressing OK runs install(), which on PostgreSQL first probes the server through the
 * administration login. It then calls Installation::createProgramDatabase, whose step callback
 * shows and ticks the boxes. The outcome leaves the dialog as one of two signals, serverMissing or
 * installationFinished, for the main window to act on.
 */
#include "app/TFoInstDB.h"

#include "data/Database.h"
#include "data/Installation.h"
#include "widgets/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace velmora {

TFoInstDB::TFoInstDB(ConnectionParams own, ConnectionParams admin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_own(std::move(own)), m_admin(std::move(admin))
{
    setObjectName(QStringLiteral("FoInstDB"));
    // Closing deletes the dialog; the main window tracks it through a QPointer entry, which
    // becomes null then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Instalace"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Založení nové databáze"), this);
    title->setObjectName(QStringLiteral("LbNadpis"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtDatabaze"));
    layout->addWidget(ok);
    const char* captions[] = {"1. Vytvoření uživatele ", "2. Založení databáze", "3. Naplnění databáze",
                              "4. Aktivace databáze"};
    // The boxes stay hidden until their step reports, and stay disabled so the user cannot tick
    // them.
    for (int i = 0; i < 4; ++i) {
        m_steps[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
        m_steps[i]->setObjectName(QStringLiteral("ChB%1").arg(i + 1));
        m_steps[i]->setLayoutDirection(Qt::RightToLeft); // caption on the left
        m_steps[i]->setEnabled(false);
        m_steps[i]->hide();
        layout->addWidget(m_steps[i]);
    }
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral(" F1"), status));
    status->addWidget(new QLabel(QStringLiteral(" Musí proběhnout 4 kroky"), status), 1);
    layout->addStretch();
    layout->addWidget(status);
    setMinimumSize(200, 187);
    connect(ok, &QPushButton::clicked, this, &TFoInstDB::install);
}

void TFoInstDB::install()
{
    // Only on PostgreSQL is the server probed, through the administration login on the "master"
    // database, before anything is created. Other engines go straight to the installation.
    if (m_own.engine == Engine::PostgreSQL) {
        // Without a running server there is nothing to install into: the program ends.
        ConnectionParams server = m_admin;
        server.database = QStringLiteral("master");
        Database probe;
        // On failure two messages explain it, and serverMissing is emitted instead of
        // installationFinished.
        if (!probe.open(server)) {
            Prompts& prompts = Prompts::instance();
            prompts.message(this, MessageKind::Error, QStringLiteral(" Připojení k SQL serveru se nezdařilo !"));
            prompts.message(this, MessageKind::Error,
                            QStringLiteral("Není spuštěný nebo nainstalovaný žádný SQL Server.\n"
                                           "Program Velmora bude ukončen.\n"
                                           "Proveďte instalaci nebo kontrolu spuštění SQL Serveru.\n"
                                           "(Po instalaci proveďte RESTART počítače!)"));
            Q_EMIT serverMissing();
            return;
        }
    }
    // Counts the step reports whose state is not Started. installationFinished carries true only
    // when this reaches 4.
    int done = 0;
    const Status result = Installation::createProgramDatabase(
        m_own, m_admin, [this, &done](int step, Installation::StepState state) {
            // Steps are numbered from 1, so step 1 maps to m_steps[0].
            QCheckBox* box = m_steps[step - 1];
            box->show();
            // Only Done ticks the box; any other end state leaves it shown and unticked.
            if (state == Installation::StepState::Done)
                box->setChecked(true);
            if (state != Installation::StepState::Started)
                ++done;
            // Keeps the dialog repainting while the installation blocks the event loop between
            // steps.
            QApplication::processEvents();
        });
    // A failed installation shows its message and a not-done note, then emits
    // installationFinished(false).
    if (!result) {
        Prompts::instance().message(this, MessageKind::Error, result.message());
        Prompts::instance().message(this, MessageKind::Information,
                                    QStringLiteral("Instalace %1 NEPROBĚHLA dobře.").arg(m_own.database));
        Q_EMIT installationFinished(false);
        return;
    }
    Prompts::instance().message(
        this, MessageKind::Information,
        QStringLiteral("Databáze %1 byla vytvořena.\n       Spusťte znovu program!").arg(m_own.database));
    // Even after a successful result, the signal carries true only when all four steps reported an
    // end state. The main window ends the program only on true.
    Q_EMIT installationFinished(done == 4);
}

} // namespace velmora
