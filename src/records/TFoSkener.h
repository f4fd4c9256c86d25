#pragma once

#include "records/ScanDocuments.h"
#include "records/Scanner.h"
#include "records/ScannerSettings.h"

#include <QDate>
#include <QImage>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace velmora {

class FormKeys;

namespace records {

class ScanSession;

// Whom the documents belong to: the patient and, for a referral's documents, the referral.
struct ScanTarget
{
    QString programDir;
    int patientId = 0;
    QString patientName;
    int referralId = 0;
    QDate referralDate;
};

// Scanning and keeping the paper documents of a patient: scan a page (or import a JPEG or PDF file),
// look at it, save it under the patient's naming, open earlier documents and print an image.
class TFoSkener : public QWidget
{
    Q_OBJECT
public:
    // The one window: created for `target`, or the open one brought forward when it serves the same
    // patient and referral; for anyone else the open one stays and says so.
    static TFoSkener* open(const ScanTarget& target, QWidget* parent = nullptr);
    static TFoSkener* current();

    TFoSkener(const ScanTarget& target, std::unique_ptr<Scanner> scanner, QWidget* parent = nullptr);
    ~TFoSkener() override;

    const ScanTarget& target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void devicesListed(const QList<ScannerDevice>& devices, const QString& error);
    void startScan();
    void optionsRead(const QList<ScannerOption>& options, const QString& error);
    void pageScanned(const QImage& page);
    void scanFailed(const QString& message);
    void showError(const QString& text);
    void showImage();
    void showPdf(const QString& path);
    void zoom(bool in);
    void rotate(int degrees);
    void save();
    void openFile();
    void print();
    void nameChanged();
    void setSaved(bool saved);
    void setImageControls(bool enabled);
    void updatePageEnabled();
    void updateColourChoices();
    bool isPdfKind() const;

    ScanTarget m_target;
    ScannerSettings m_settings;
    ScanDocuments m_documents;
    ScanSession* m_session = nullptr;
    QList<QString> m_deviceNames;
    QImage m_image;
    ScanDocuments::Kind m_kind = ScanDocuments::Kind::None;
    QString m_file;
    bool m_filling = false;
    bool m_imageControls = false;

    QComboBox* m_source = nullptr;
    QProgressBar* m_searching = nullptr;
    QComboBox* m_colour = nullptr;
    QComboBox* m_dpi = nullptr;
    QLabel* m_lbDpi = nullptr;
    QCheckBox* m_showUi = nullptr;
    QPushButton* m_skan = nullptr;
    QPushButton* m_lupaM = nullptr;
    QPushButton* m_lupaP = nullptr;
    QPushButton* m_rotP = nullptr;
    QPushButton* m_rotM = nullptr;
    QLineEdit* m_nazev = nullptr;
    QLineEdit* m_strana = nullptr;
    QPushButton* m_vyhledat = nullptr;
    QPushButton* m_ulozit = nullptr;
    QCheckBox* m_ulozeno = nullptr;
    QPushButton* m_tisk = nullptr;
    QCheckBox* m_fit = nullptr;
    QCheckBox* m_ext = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_imageV = nullptr;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_acroPdf = nullptr;
    QLineEdit* m_edSoubor = nullptr;
    QLabel* m_lbInfo = nullptr;
    QWidget* m_statBar = nullptr;
    QLabel* m_panelInfo = nullptr;
    QLabel* m_panelFile = nullptr;
    FormKeys* m_keys = nullptr;
};

} // namespace records
} // namespace velmora
