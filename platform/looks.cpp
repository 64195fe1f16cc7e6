#include "looks.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <utility>

namespace velquor {

namespace {

const QString kSansFace = QStringLiteral("MS Sans Serif");
const QString kSerifFace = QStringLiteral("Times New Roman");
const QString kSansSubstitute = QStringLiteral("Liberation Sans");
const QString kSerifSubstitute = QStringLiteral("Liberation Serif");

// The design's face where it is installed, else its substitute by its own name. A font asked
// for by a face the system lacks is found through the substitution only after the toolkit has
// asked fontconfig for the missing face's fallbacks and then the substitute's, two sorts of
// every installed font for each face, before the first frame; a face that is there has its
// fallbacks looked up only when a character is missing from it.
QString installedFace(const QString &design, const QString &substitute)
{
    static const QStringList installed = QFontDatabase::families();
    return installed.contains(design, Qt::CaseInsensitive) ? design : substitute;
}

} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitution(kSansFace, kSansSubstitute);
    QFont::insertSubstitution(kSerifFace, kSerifSubstitute);
}

QFont sansFont(qreal points, bool bold)
{
    QFont font(installedFace(kSansFace, kSansSubstitute));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont serifFont(qreal points)
{
    QFont font(installedFace(kSerifFace, kSerifSubstitute));
    font.setPointSizeF(points);
    return font;
}

namespace {

// The whole of the SVG `file` drawn into `pixels` device pixels.
QImage drawn(const QString &file, const QSize &pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), pixels));
    return image;
}

QString pictureFile(const QString &name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// A picture's icon, drawn by the SVG renderer itself: an icon made from a file name would have
// the toolkit look through its icon plugins for one that reads the file, a plugin loaded
// and read at every start before the first frame. The pixmap last drawn is kept, as a button
// asks for it at each paint.
class PictureEngine final : public QIconEngine {
public:
    explicit PictureEngine(QString file) : file_(std::move(file)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(state);
        if (size.isEmpty())
            return {};
        if (kept_.isNull() || kept_.size() != size || keptMode_ != mode) {
            kept_ = QPixmap::fromImage(drawn(file_, size));
            // Disabled, hovered or selected, as the style shows any other icon so.
            if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, kept_, &option);
                if (!generated.isNull())
                    kept_ = generated;
            }
            keptMode_ = mode;
        }
        return kept_;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qreal(1);
        const QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        painter->drawPixmap(rect, shown);
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new PictureEngine(file_); }
    QString key() const override { return QStringLiteral("VelquorPicture"); }
    bool isNull() override { return file_.isEmpty(); }

private:
    const QString file_;
    QPixmap kept_;
    QIcon::Mode keptMode_ = QIcon::Normal;
};

} // namespace

QPixmap picture(const QString &name, qreal pixelRatio)
{
    // Drawn at the screen's own pixel density, so that it stays sharp when the desktop scales.
    QPixmap pixmap = QPixmap::fromImage(drawn(pictureFile(name), QSize(kPictureSize, kPictureSize) * pixelRatio));
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QIcon pictureIcon(const QString &name)
{
    // Drawn from the SVG at the size and scale it is shown at, when it is first shown.
    return QIcon(new PictureEngine(pictureFile(name)));
}

} // namespace velquor
