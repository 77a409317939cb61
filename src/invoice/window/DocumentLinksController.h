#pragma once

#include <QString>

class DataSource;
class QPushButton;
class QTimer;
class QWidget;
class RecordSet;

// The invoice window's linked sales documents: "交易單據查詢" lists the party's documents that
// no invoice covers yet, the clerk ticks them in the pick window, and a second after it closed
// the ticked ones become rows of the header's linked documents. The rows reach the books with
// the header's save. The window's event sequences call its steps; it adds no listener to the
// window's record sets.
class DocumentLinksController
{
public:
    struct Sets
    {
        RecordSet &headers;
        RecordSet &linkedDocuments;
        RecordSet &candidateDocuments; // CDS_Query
        RecordSet &documentPickList;   // ClientDataSet1
    };
    struct Sources
    {
        DataSource *documentPick; // the document pick window
    };

    // `window` parents the pick window, the timer and every box shown.
    DocumentLinksController(QWidget *window, Sets sets, Sources sources,
                            QPushButton *linkDocumentsButton);
    DocumentLinksController(const DocumentLinksController &) = delete;
    DocumentLinksController &operator=(const DocumentLinksController &) = delete;

    void setNewLinkDefaults(); // a new linked document carries its header's stamp

private:
    void pickDocuments();         // "交易單據查詢": list the party's documents, tick, confirm
    void attachPickedDocuments(); // Timer2, a second after the pick was confirmed
    // What tells one header from another while the clerk moves about: its creation stamp, or
    // its number and voucher kind where it has none.
    QString headerIdentity() const;

    QWidget *m_window;
    Sets m_sets;
    Sources m_sources;
    // Timer2: attaches the ticked documents once the pick window is gone.
    QTimer *m_attachTimer = nullptr;
    QString m_attachTarget; // the header the pick was confirmed for
};
