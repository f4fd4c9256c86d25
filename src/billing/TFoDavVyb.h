#pragma once

#include "billing/BatchLists.h"

#include <QHash>
#include <QWidget>

class QPushButton;

namespace velmora {

class Dataset;
class DbGrid;
class DbNavigator;
class Shell;
class StatusLine;

namespace billing {

// The batch picker: the facility's batches, from which the invoice takes a batch without invoice
// (mode 1) and the batch window a cut-off date (mode 3, every batch by date). The invoice flag of a
// batch can be set or cleared by hand here.
class TFoDavVyb : public QWidget
{
    Q_OBJECT
public:
    enum Mode
    {
        WithoutInvoice = 1,
        AllByDate = 3
    };

    explicit TFoDavVyb(Shell& shell);

    // Lists the batches for `mode`, of `insurer` when given, on the first batch whose number begins with
    // `number`; shows and focuses the window.
    void open(QPoint position, Mode mode, const QString& insurer, const QString& number);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick();
    void list(const QString& caption, const BatchLists::Query& query);
    void navigatorClicked(int button);

    Shell& m_shell;
    Dataset& m_davky;
    DbGrid* m_grid;
    DbNavigator* m_navigator;
    QPushButton* m_bbBezFa;
    QPushButton* m_bbZobrazZP;
    QPushButton* m_bbZobrazVse;
    StatusLine* m_status;
    QHash<QString, bool> m_readOnlyBefore;
};

} // namespace billing
} // namespace velmora
