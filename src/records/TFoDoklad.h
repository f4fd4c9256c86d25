#pragma once

#include "records/DocumentCorrection.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class DbGrid;
class Shell;
class StatusLine;

namespace records {

// Document correction: finds a document by its number and moves all its procedures out of their batch,
// then offers the patient card positioned on the document.
class TFoDoklad : public QWidget
{
    Q_OBJECT
public:
    // Opens the logged-in staff member's card on a patient, referral and procedure.
    using CardOpener = std::function<void(int patientId, int referralId, int procedureId)>;

    TFoDoklad(Shell& shell, const QString& staffCode, CardOpener openCard);
    ~TFoDoklad() override;

private:
    void findDocument();
    void moveDocument(BatchMoves::Kind kind);
    void showDocument(const DocumentCorrection::Document& document);
    void showBatchType();

    Shell& m_shell;
    QString m_staffCode;
    CardOpener m_openCard;
    DocumentCorrection::Document m_document;
    Dataset* m_vykony;
    QLineEdit* m_edDoklad;
    QPushButton* m_bbVyber;
    QPushButton* m_bbDoOpr;
    QPushButton* m_bbDoBez;
    QLineEdit* m_edPacient;
    QLineEdit* m_edRC;
    QLineEdit* m_edZadanka;
    QLineEdit* m_edDiagnozy;
    QLineEdit* m_edLekar;
    QLineEdit* m_edICZ;
    QLineEdit* m_edOdbornost;
    QLineEdit* m_edTypPoj;
    DbGrid* m_grid;
    QLabel* m_lbPocet;
    StatusLine* m_status;
};

} // namespace records
} // namespace velmora
