#pragma once

#include "records/CardData.h"
#include "records/CardOptions.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QCalendarWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace velmora {

class DbEdit;
class DbGrid;
class DbMemo;
class DbNavigator;
class FormKeys;
struct RenderedReport;
class StatusLine;
class TDmVelmora;

namespace records {

class CardRules;
class TFoKomentar;

// The patient card of one staff member: patients, the patient's referrals and the referral's
// procedures side by side, each a read-only grid beside a group of bound edits, with one navigator
// that follows the section the user is in.
class TFoKarta : public QWidget
{
    Q_OBJECT
public:
    using Section = CardData::Section;
    // Opens a code list as a picker: the list's window name ("TFoLekari", "TFoTexty", ...), the code typed
    // so far, the place on the screen, and for procedures the statement and caption of the filtered list.
    struct PickerRequest
    {
        QString list;
        QString present;
        QPoint position;
        QString sql;
        QString caption;
        int insurer = 0; // procedures: the referral's insurer code
    };
    using PickerOpener = std::function<void(const PickerRequest&)>;
    // Where a filled-in report goes; the print preview unless replaced.
    using ReportOutput = std::function<void(const QString& reportName, const RenderedReport& report)>;

    TFoKarta(Database& db, const CardOptions& options, QWidget* parent = nullptr);
    ~TFoKarta() override;

    CardData& data() { return m_card; }
    const QString& typKarty() const { return m_typKarty; }
    Section activeSection() const { return m_active; }

    void setPickerOpener(PickerOpener opener) { m_opener = std::move(opener); }
    void setReportOutput(ReportOutput output) { m_output = std::move(output); }

    void applyLayout(const QString& code);
    // Ctrl+F9: Klasik <-> Zoom; the original layout stays.
    void switchLayout();
    void enterSection(Section section);
    // Ctrl+H: "Historie změn" of the procedure, the referral or the patient.
    void showHistory();
    // Positions on a patient, referral and procedure (ids 0 skip a level); the procedure grid takes the
    // focus the next time the card is activated.
    void locate(int patientId, int referralId, int procedureId);

    void printReferral();
    void printOverview();
    void printComment();
    // The scanned documents of the current patient, and of the current referral while the referral or
    // procedure section is active.
    void openScanner();
    // Ctrl + numeric plus: a new procedure on the current referral.
    void startNewProcedure();
    // The calendar beside the next visit: a chosen day goes into PristiReh while the referral is edited.
    void showCalendar();
    void chooseNextVisit(const QDate& date);
    // Insert in a memo: the larger editor over the same field.
    TFoKomentar* openCommentEditor(DbMemo* memo);
    TFoKomentar* commentEditor() const;

signals:
    void cardClosed(const QString& staffCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QWidget* buildPatientGroup();
    QWidget* buildReferralGroup();
    QWidget* buildProcedureGroup();
    void bindBehaviour();
    DbEdit* edit(QWidget* parent, const char* name, Dataset& d, const char* field, bool date = false);
    DbMemo* memo(QWidget* parent, const char* name, Dataset& d, const char* field);
    QLabel* label(QWidget* parent, const char* name, const QString& text);
    void picker(DbEdit* edit, const QString& list, QPoint position);
    void nameBeside(DbEdit* edit, QLabel* target, std::function<QString(const QString&)> name);
    void focusChanged(QWidget* old, QWidget* now);
    void focusControl(const QString& name);
    Section sectionOf(QWidget* w, bool* inGroup = nullptr) const;
    void zoomHeights(QWidget* now);
    void setGroupHeights(int patient, int referral);
    void updateSaveButtons();
    void setPrintEnabled(bool enabled);
    void updateAge();
    void updateMoveButtons();
    void updateYearlyAmount();
    void save(Section section);
    bool runReport(const QString& name, const QString& procedureCondition, bool byProcedureId);
    void deliverPick();
    void storeDuplex();
    void applyFonts(bool zoom, double scale);
    void keepOnScreen();

    CardData m_card;
    CardOptions m_options;
    QString m_typKarty;
    Section m_active = Section::Patient;
    CardRules* m_rules = nullptr;
    bool m_refocusing = false;
    QString m_errorControl; // the field the status line's error is about
    bool m_focusProcedureGrid = false;
    bool m_duplexKnown = false;
    bool m_duplex = false;
    PickerOpener m_opener;
    ReportOutput m_output;
    QPointer<TFoKomentar> m_editor;

    // Controls the behaviour reaches directly; every control is also found by its object name.
    QGroupBox* m_gbHledat = nullptr;
    QGroupBox* m_gbPacient = nullptr;
    QGroupBox* m_gbZadanka = nullptr;
    QGroupBox* m_gbVykony = nullptr;
    DbGrid* m_grPacienti = nullptr;
    DbGrid* m_grZadanky = nullptr;
    DbGrid* m_grVykony = nullptr;
    DbNavigator* m_nav = nullptr;
    StatusLine* m_status = nullptr;
    QRadioButton* m_rbJmeno = nullptr;
    QRadioButton* m_rbRc = nullptr;
    QLineEdit* m_edHledat = nullptr;
    QLabel* m_lbProSoubor = nullptr;
    QLabel* m_lbVek = nullptr;
    QLabel* m_lbTypForm = nullptr;
    QWidget* m_panelColor = nullptr;
    QPushButton* m_bbPacient = nullptr;
    QPushButton* m_bbZadanka = nullptr;
    QPushButton* m_bbVykon = nullptr;
    QPushButton* m_bbSkener = nullptr;
    QPushButton* m_bbPrehled = nullptr;
    QPushButton* m_bbTisk = nullptr;
    QPushButton* m_bbDoOpr = nullptr;
    QPushButton* m_bbDoBez = nullptr;
    QToolButton* m_picker = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QHash<QWidget*, QWidget*> m_bodies; // group -> its content
    QList<DbMemo*> m_memos;
    QList<QLabel*> m_leadLabels; // first labels of the patient rows, one width
    DbEdit* m_edPSC = nullptr;
    FormKeys* m_keys = nullptr;
};

} // namespace records
} // namespace velmora
