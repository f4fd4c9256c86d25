#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora {

class Dataset;
class DbEdit;
class Shell;
class StatusLine;

// The facilities' parameters, one row per contracted facility, over the shared parameters dataset.
// The first row also holds the program's password, which can only be replaced, never read.
class TFoParam : public QWidget
{
    Q_OBJECT
public:
    explicit TFoParam(Shell& shell);
    StatusLine* statusLine() const { return m_status; }
    void changePassword();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DbEdit* edit(const char* name, const char* field, Dataset* dataset = nullptr);
    void refreshCaption();
    // A new database: the first facility, made empty by the first login, is filled before any other.
    bool firstFacilityMissing();
    void editFirstFacility();

    Shell& m_shell;
    Dataset& m_param;
    StatusLine* m_status;
    QLabel* m_lbHeslo;
    QPushButton* m_btHeslo;
};

} // namespace velmora
