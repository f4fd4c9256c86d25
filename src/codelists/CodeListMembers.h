#pragma once

#include "codelists/CodeListWindow.h"

class QPushButton;

namespace velmora {

class TFoZdrPojD;

// The members with more than a declaration.

// Insurers: rows are edited in the insurer detail window, never in the grid.
class TFoZdrPojP : public CodeListWindow
{
    Q_OBJECT
public:
    explicit TFoZdrPojP(Shell& shell);
    TFoZdrPojD* openDetail(DbNavigator::Button action);

protected:
    void rowChosen() override;
    void navigatorClicked(DbNavigator::Button button) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Procedures in use, per insurer kind, with the point check against the distributed list.
class TFoVykU : public CodeListWindow
{
    Q_OBJECT
public:
    explicit TFoVykU(Shell& shell);
    void open(QPoint position, int mode, const QString& initial, int insurer = 0) override;
    void toggleCheckView();
    void updatePoints();
    void print();

protected:
    QString baseQuery() const override { return m_list.sql; }
    void openNestedPicker() override;
    void nestedPickReturned() override;
    bool mayClose() override;

private:
    CodeListRules::InUseList m_list;
    bool m_checkView = false;
    QPushButton* m_bbKontrola;
    QPushButton* m_bbAktual;
    QPushButton* m_bbTisk;
    QLabel* m_lbMimo;
};

// The insurers' official list: read-only views, the specialty filter and the download.
class TFoVykD : public CodeListWindow
{
    Q_OBJECT
public:
    explicit TFoVykD(Shell& shell);
    void open(QPoint position, int mode, const QString& initial, int insurer = 0) override;
    void showView(CodeListRules::DistributedView view, const QString& specialty = {});
    void onlyInUse();
    void reduceOrAll();
    void download();

protected:
    void openNestedPicker() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CodeListRules::DistributedView m_view = CodeListRules::DistributedView::All;
    bool m_counted = false;
    QPushButton* m_btUziv;
    QPushButton* m_btRedukce;
    QPushButton* m_bbStazeni;
    QLineEdit* m_edOdbornost;
};

} // namespace velmora
