#pragma once

#include "data/Result.h"

#include <QImage>
#include <QRect>
#include <QString>

namespace velmora::records {

// The scanned documents of one patient (and referral) in the documents folder: their file names, the
// files written and read, and how an image goes on paper. No widgets.
class ScanDocuments
{
public:
    // What a file holds, from its name: an image ("vmg", and imported JPEG files), the program's copy of
    // a PDF ("vmf") or an external PDF.
    enum class Kind
    {
        None,
        Image,
        Copy,
        Pdf
    };
    struct Name
    {
        QString name;
        QString page;
        bool known = false; // the file follows the program's naming
    };

    ScanDocuments(QString folder, int patientId, int referralId);

    const QString& folder() const { return m_folder; }
    int patientId() const { return m_patientId; }
    int referralId() const { return m_referralId; }

    // The file a name and page make, as typed (shown while typing, whatever the checks say).
    QString filePath(const QString& name, const QString& page, bool pdf) const;
    // The same after the checks of a save: a name must be given, stay inside the folder, and the page
    // must be a number.
    Result<QString> target(const QString& name, const QString& page, bool pdf) const;
    // The file dialog's filter offering this patient's (and referral's) documents only.
    QString filter() const;
    static QString importFilter();

    static Kind kindOf(const QString& path);
    static Name nameOf(const QString& path);
    static QString nextPage(const QString& page);

    // Writing refuses an existing file unless the user agreed to replace it.
    static Status saveImage(const QImage& image, const QString& path, bool replace);
    static Status copyPdf(const QString& source, const QString& path, bool replace);
    static Result<QImage> readImage(const QString& path);
    static Status checkPdf(const QString& path);

    // Where an image goes on a page (printer pixels): its own size, or with `fit` scaled to the page
    // less the margins; an image larger than the page is refused either way.
    static Result<QRect> printTarget(QSize image, QSize page, bool fit);

    static QString existsMessage();

private:
    QString prefix() const;

    QString m_folder;
    int m_patientId;
    int m_referralId;
};

} // namespace velmora::records
