/*
 * Starts the main window on a temporary folder with stored settings, volumes and dialogs under the
 * tests' control, works it with clicks, keys and drags, and compares its geometry, colours, texts,
 * accessibility tree and stored values with fixed expectations. What a start depends on, such as
 * the settings, the volumes, the style and the language, is put in place before the window is
 * made, and a test that starts again destroys the old window first. Changes to the application's
 * palette or style and to the language variables are undone at the end of their test, because the
 * tests share one process. A few tests need no window and call the functions for pictures,
 * shortened names and languages directly, or read the desktop entry.
 */
#include "colours.h"
#include "focusring.h"
#include "looks.h"
#include "windowfixture.h"
#include "translation.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QComboBox>
#include <QProgressBar>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QProxyStyle>
#include <QAction>
#include <functional>
#include <map>
#include <cmath>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>

#include <QSettings>
#include <QTest>
#include <tuple>
#include <iostream>

namespace velquor::test {
namespace {

// Three palette roles stand for what the user sees: Base lies behind the text of a list or column,
// Text is its letters, and Window is the plain background that a colour swatch shows.
QColor baseOf(QWidget *w) { return w->palette().color(QPalette::Base); }
QColor textOf(QWidget *w) { return w->palette().color(QPalette::Text); }
QColor swatchOf(QWidget *w) { return w->palette().color(QPalette::Window); }

using StartTest = WindowTest;

// With no settings stored and no file clicked, everything seen here is a default, from the
// directory to the size.
TEST_F(StartTest, EmptyStoreOpensAtTheRootInTheDefaultLooks)
{
    start();
    Form1 &w = *window;
    EXPECT_EQ(w.Dir1->path(), QDir::rootPath());
    EXPECT_EQ(w.Drive1->drive(), QDir::rootPath());
    EXPECT_EQ(w.File1->path(), QDir::rootPath());
    // Both columns, mixed case.
    EXPECT_EQ(w.Reponse->geometry(), QRect(326, 105, 297, 297));
    // The heading starts where the answers' box does. With answers only both stand at 166 instead,
    // as StoredSettingsAreApplied shows.
    EXPECT_EQ(w.Label5->x(), 326);
    // The button of the choice in force is the disabled one. Command5 therefore stands for both
    // columns being shown and Command3 for mixed case, while Command4, answers only, can still be
    // pressed.
    EXPECT_FALSE(w.SSTab1->display->Command5->isEnabled());
    EXPECT_TRUE(w.SSTab1->display->Command4->isEnabled());
    EXPECT_FALSE(w.SSTab1->font->Command3->isEnabled());
    // isVisibleTo() asks whether the sample would show if the tab did. isVisible() would be false
    // here in any case, since the window has not been shown.
    EXPECT_TRUE(w.SSTab1->viewer[SettingsPanel::MixedCase]->isVisibleTo(w.SSTab1->font));
    // Black columns with green text.
    EXPECT_EQ(baseOf(w.Columns), QColor(Qt::black));
    EXPECT_EQ(textOf(w.Columns), QColor(0, 255, 0));
    EXPECT_EQ(swatchOf(w.SSTab1->color->ForeC), QColor(0, 255, 0));
    // Only copy, help, the lists and exit are usable.
    EXPECT_TRUE(w.Command2->isEnabled());
    // Exactly one of the commands that work on a result is enabled, and the line above shows that
    // it is the copy button.
    EXPECT_EQ(enabledResultCommands(), 1);
    EXPECT_TRUE(w.Picture2->isEnabled());
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velquor v1.2"));
    EXPECT_EQ(w.size(), QSize(629, 451));
}

// WCAG's contrast ratio of two colours, from 1 (none) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    // Turns a colour into its relative luminance, the weighted sum of its three channels after
    // each has been brought back from its sRGB coding to linear light.
    auto luminance = [](const QColor &c) {
        // Dark channel values follow a straight line, the others a power curve; redF() and its
        // like give the range 0 to 1 that the formula expects.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(StartTest, DisabledCaptionsStayLegibleAndGreyedUnderAnyTheme)
{
    // A dark desktop theme in force when the window is made: the window keeps its own colours.
    const QPalette before = QApplication::palette();
    // Light text on a dark ground, the reverse of the window's design, so any colour taken over
    // from the application would fail the checks below.
    QPalette dark(QColor(0xEE, 0xEE, 0xEE), QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "dark theme" : "default theme");
        // The palette is set before the window is made, as a desktop theme would be in force
        // before the program starts.
        QApplication::setPalette(themed ? dark : before);
        start();
        const QColor grey = window->palette().color(QPalette::Window);
        EXPECT_EQ(grey, QColor(0xC0, 0xC0, 0xC0));
        // The array of captions may have empty places, which are passed over.
        for (QLabel *caption : window->text9) {
            if (!caption)
                continue;
            SCOPED_TRACE(caption->text().toStdString());
            // Both states are read from the palette by group, so no caption has to be enabled or
            // disabled for the comparison.
            const QColor enabled = caption->palette().color(QPalette::Active, QPalette::WindowText);
            const QColor disabled = caption->palette().color(QPalette::Disabled, QPalette::WindowText);
            EXPECT_GE(contrast(enabled, grey), 7.0);
            EXPECT_GE(contrast(disabled, grey), 3.0);
            // The disabled colour is held between two bounds: legible at 3:1, yet below half the
            // enabled contrast. If the enabled text stood at 8:1, the disabled one would have to
            // lie from 3:1 to just under 4:1.
            EXPECT_LT(contrast(disabled, grey), contrast(enabled, grey) / 2); // still plainly greyed
        }
        EXPECT_GE(contrast(window->Command1->palette().color(QPalette::ButtonText),
                           window->Command1->palette().color(QPalette::Button)), 7.0);
        EXPECT_GE(contrast(window->File1->palette().color(QPalette::Text),
                           window->File1->palette().color(QPalette::Base)), 7.0);
        // Destroyed inside the loop, so the next round builds its window under the other palette.
        window.reset();
    }
    QApplication::setPalette(before);
}

// A style whose standard palette is a dark theme's, as the style's is under a dark desktop
// theme (GTK's Adwaita dark, say).
class DarkThemeStyle : public QProxyStyle {
public:
    // Fusion does the drawing and the measuring; only the standard palette is replaced.
    DarkThemeStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    QPalette standardPalette() const override
    {
        QPalette dark(QColor(0xEE, 0xEE, 0xEE), QColor(0x32, 0x32, 0x32));
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
        // Comes after the line above on purpose: setColor() without a group sets the role for all
        // groups and would overwrite the disabled colour.
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
        return dark;
    }
};

TEST_F(StartTest, EveryControlKeepsTheDesignedColoursUnderADarkTheme)
{
    // Under the default style, and under a style that answers with a dark theme's palette:
    // buttons, lists, scroll bars and the progress bar stay light, their text legible, at
    // 4.5:1 when enabled and 3:1 when disabled.
    writeForm(QStringLiteral("a.txt"), "q=1");
    QStyle *const before = QApplication::style();
    // The name is kept because setStyle() deletes the application's former style, which leaves
    // `before` pointing at nothing usable. The last line of the test makes the style anew from
    // this name.
    const QString beforeName = before->name();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark theme" : "default");
        // The application takes ownership of the style, so nothing here deletes it.
        if (dark)
            QApplication::setStyle(new DarkThemeStyle);
        startInForms();
        std::vector<QWidget *> controls;
        // Controls are gathered by type, not by name, so a button or scroll bar added to the
        // window later is checked without a change here.
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QScrollBar *>(widget) ||
                qobject_cast<QProgressBar *>(widget) || qobject_cast<QComboBox *>(widget))
                controls.push_back(widget);
        // Guards the loop below, which would pass without checking anything if the search found no
        // controls.
        ASSERT_GT(controls.size(), 20u);
        for (QWidget *control : controls) {
            SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
            const QPalette palette = control->palette();
            // Lightness runs from 0 to 255. The dark palette's button colour, 0x32 in each
            // channel, is 50 and would fail at once.
            EXPECT_GT(palette.color(QPalette::Button).lightness(), 180);
            EXPECT_GE(contrast(palette.color(QPalette::Active, QPalette::ButtonText), palette.color(QPalette::Button)), 4.5);
            // Text and ground are both taken from the disabled group, as they are drawn together.
            EXPECT_GE(contrast(palette.color(QPalette::Disabled, QPalette::ButtonText),
                               palette.color(QPalette::Disabled, QPalette::Button)), 3.0);
        }
        for (QAbstractItemView *list : window->findChildren<QAbstractItemView *>()) {
            SCOPED_TRACE(list->objectName().toStdString());
            EXPECT_GE(contrast(list->palette().color(QPalette::Text), list->palette().color(QPalette::Base)), 4.5);
        }
        // Selected text, in the lists, the columns and the fields, whether the window is
        // active or not.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!qobject_cast<QAbstractItemView *>(widget) && !qobject_cast<QLineEdit *>(widget))
                continue;
            SCOPED_TRACE(widget->objectName().toStdString());
            // A window in the background draws its selection from the inactive group, which a
            // style may fill with other colours.
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                EXPECT_GE(contrast(widget->palette().color(group, QPalette::HighlightedText),
                                   widget->palette().color(group, QPalette::Highlight)),
                          4.5);
        }
        window.reset();
    }
    QApplication::setStyle(beforeName);
}

// WCAG's relative luminance of a colour, from 0 (black) to 1 (white).
double luminanceOf(QRgb pixel)
{
    // Contrast with black is (L + 0.05) / 0.05, so the luminance L is had by solving for it. White
    // has a contrast of 21, and (21 - 1) * 0.05 gives 1.
    return (contrast(QColor(pixel), Qt::black) - 1) * 0.05;
}

// The palette tests compare colours as they are set; this one reads them from grabbed pictures, so
// it also catches text that is drawn too thin or not at all.
TEST_F(StartTest, SelectedNamesAndThePlaceholderAreLegibleAsDrawn)
{
    // Measured on the pixels, where anti-aliasing leaves a glyph paler than its colour: the
    // brightest pixel of a selected name against the highlight, and the darkest pixel of the
    // filter's placeholder against its field, each at 4.5:1 at least. On this screen, and as
    // a screen of 72 dots to the inch draws the texts: smaller, so their glyphs paler still.
    writeForm(QStringLiteral("a-selected-form.txt"), "question=an answer");
    QDir(forms()).mkdir(QStringLiteral("a-selected-folder"));
    startInForms();
    Form1 &w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    clickFile(QStringLiteral("a-selected-form.txt"));
    QListWidgetItem *folder = w.Dir1->findItems(QStringLiteral("a-selected-folder"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(folder);
    // Together with the clicked file and the first row of the columns, each of the three lists now
    // has a selected row to measure.
    w.Dir1->setCurrentItem(folder);
    w.Columns->selectRow(0);
    QLineEdit &field = *w.Filter1->FilterText;
    // The placeholder is drawn only while the field is empty.
    ASSERT_TRUE(field.text().isEmpty());
    // Each selected row, and where its text begins: past the directory list's pictures.
    const std::vector<std::tuple<QAbstractItemView *, QModelIndex, int>> selected = {
        {w.File1, w.File1->model()->index(0, 0), 0}, {w.Dir1, w.Dir1->indexFromItem(folder), 70},
        {w.Columns, w.Columns->model()->index(0, PairModel::AnswerSide), 0}};
    // The screen's own density comes first, which leaves the fonts as they are; the second round
    // then scales from the designed size.
    for (const qreal dpi : {qreal(w.logicalDpiY()), qreal(72)}) {
        SCOPED_TRACE(dpi);
        for (QWidget *text : std::vector<QWidget *>{w.File1, w.Dir1, w.Columns, &field}) {
            QFont font = text->font();
            // The factor is 1 for the screen's own density. For 72 dots on a screen of 96 it is
            // 0.75, so a text of 8 points is drawn at 6.
            font.setPointSizeF(font.pointSizeF() * dpi / text->logicalDpiY());
            text->setFont(font);
        }
        for (const auto &[list, index, textLeft] : selected) {
            SCOPED_TRACE(list->objectName().toStdString());
            ASSERT_TRUE(list->selectionModel()->isSelected(index));
            // The highlight as the palette has it for an active window; the count of highlighted
            // pixels below confirms that this is the colour really drawn.
            const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
            const QImage shot = list->viewport()->grab().toImage();
            // Clipped to the grabbed picture, because a row that reaches beyond the viewport would
            // have pixels read outside the image.
            const QRect row = list->visualRect(index) & shot.rect();
            QRgb brightest = qRgb(0, 0, 0);
            int highlighted = 0;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x) {
                    const QRgb pixel = shot.pixel(x, y);
                    // A comparison counts as 1 or 0, so this tallies the pixels that have exactly
                    // the highlight colour, over the whole row.
                    highlighted += QColor(pixel) == highlight;
                    // Only pixels from textLeft on can count as text. A bright pixel in a folder's
                    // picture would otherwise pass for a legible letter.
                    if (x >= row.left() + textLeft && luminanceOf(pixel) > luminanceOf(brightest))
                        brightest = pixel;
                }
            // Without this a row drawn unselected, on its plain background, would be measured
            // against a highlight that is not there.
            ASSERT_GT(highlighted, row.width() * row.height() / 3); // the row is drawn in the highlight
            EXPECT_GE(contrast(QColor(brightest), highlight), 4.5) << QColor(brightest).name().toStdString();
        }
        const QImage shot = field.grab().toImage();
        const QColor base = field.palette().color(QPalette::Base);
        // Starts from the field's own background and can only get darker. If no placeholder were
        // drawn it would stay there, the contrast would be 1 and the check would fail.
        QRgb darkest = base.rgb();
        for (int y = 3; y < field.height() - 3; ++y) // the placeholder's first words, inside the frame
            for (int x = 4; x < field.width() / 2; ++x)
                if (luminanceOf(shot.pixel(x, y)) < luminanceOf(darkest))
                    darkest = shot.pixel(x, y);
        EXPECT_GE(contrast(QColor(darkest), base), 4.5) << QColor(darkest).name().toStdString();
    }
}

// Goes through the pictures by name, at three densities, and then through the icons made from the
// same names.
TEST(Pictures, AreDrawnAtTheScreensDensityFromTheirSvgs)
{
    for (const char *name : {"chosen", "help", "print", "remove", "removing", "save", "settings-close",
                             "settings", "velquor", "view-back", "view"}) {
        SCOPED_TRACE(name);
        const QString picture = QString::fromLatin1(name);
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            const QPixmap pixmap = velquor::picture(picture, ratio);
            // At a ratio of 1.5 the pixmap has one and a half times kPictureSize in pixels each
            // way, while its size in device-independent units stays kPictureSize, so the layout
            // does not move.
            EXPECT_EQ(pixmap.size(), QSize(kPictureSize, kPictureSize) * ratio);
            EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(kPictureSize, kPictureSize));
        }
        // The icon at twice the density is drawn again, not the small one enlarged.
        const QIcon icon = pictureIcon(picture);
        const QSize size(kPictureSize, kPictureSize);
        // Both pictures are brought to one pixel format before they are compared, since images of
        // different formats can count as unequal even when they look the same.
        const QImage sharp = icon.pixmap(size, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // What a blurred icon would be: the picture at single density, scaled up smoothly to twice
        // its size. The icon at double density has to differ from it and equal the picture drawn
        // directly at 2.0.
        const QImage enlarged = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32)
                                    .scaled(size * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(sharp.size(), size * 2);
        EXPECT_NE(sharp, enlarged);
        EXPECT_EQ(sharp, velquor::picture(picture, 2.0).toImage().convertToFormat(QImage::Format_ARGB32));
        // Greyed on a button that cannot be pressed, as the style greys any icon.
        EXPECT_NE(icon.pixmap(size, 1.0, QIcon::Disabled).toImage(), icon.pixmap(size, 1.0).toImage());
    }
}

TEST_F(StartTest, EveryTextIsInAFaceTheSystemHas)
{
    // A face the system lacks is looked for through every installed font's fallbacks before
    // the first frame: the design's faces stand for themselves only where they are installed.
    start();
    // The families the system really has, against which the name each widget asks for is held.
    const QStringList installed = QFontDatabase::families();
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren() returns what lies below the window but not the window itself.
    widgets.prepend(window.get());
    for (QWidget *widget : widgets) {
        // The first family asked for, not the one found as a substitute, since it is the asking
        // for a missing face that costs the search.
        const QString face = widget->font().families().value(0);
        EXPECT_TRUE(installed.contains(face, Qt::CaseInsensitive))
            << widget->objectName().toStdString() << " " << widget->metaObject()->className() << ": "
            << face.toStdString();
    }
}

// Walks the accessibility tree twice, with the columns up and then with the settings panel up, and
// compares what can be reached with what is on the screen.
TEST_F(StartTest, AScreenReaderHearsEachControlOnceAndNothingThatIsNotShown)
{
    startWith({{"a.txt", "q=1"}, {"b.txt", "q=2"}});
    Form1 &w = *window;
    w.show();
    clickFile(QStringLiteral("a.txt"));
    // What the tree holds, by object, and whether a node repeats its name as its description.
    const auto walk = [&] {
        // Fresh on each call of the walk, so that what the first walk reached does not count for
        // the second.
        std::set<QObject *> reached;
        std::vector<std::string> repeated, hidden;
        std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
            // A part without an object of its own adds a null entry here, which none of the
            // lookups below asks for.
            reached.insert(node->object());
            const QString name = node->text(QAccessible::Name);
            // A description that repeats the name would be read out as the same words twice. Empty
            // names are left aside, since they would match an empty description.
            if (!name.isEmpty() && node->text(QAccessible::Description) == name)
                repeated.push_back(name.toStdString());
            // A control that is not shown; the parts Qt draws inside a control (a table's hidden
            // headers, a tab bar's scroll buttons) are its own.
            auto *widget = qobject_cast<QWidget *>(node->object());
            // A node counts as a control when it is the very interface of a widget and that widget
            // does not sit in a tab bar. Other invisible nodes are passed over.
            const bool control = widget && QAccessible::queryAccessibleInterface(widget) == node &&
                                 !qobject_cast<QTabBar *>(widget->parentWidget());
            if (control && node->state().invisible)
                hidden.push_back(widget->objectName().toStdString() + " " + widget->metaObject()->className() + " " +
                                 (widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : ""));
            // Children are visited below an invisible node too, so nothing hidden escapes by
            // having a hidden parent.
            for (int i = 0; i < node->childCount(); ++i)
                if (QAccessibleInterface *child = node->child(i))
                    visit(child);
        };
        visit(QAccessible::queryAccessibleInterface(&w));
        EXPECT_EQ(repeated, std::vector<std::string>());
        EXPECT_EQ(hidden, std::vector<std::string>());
        return reached;
    };
    std::set<QObject *> reached = walk();
    // A file is decoded and both the settings panel and the unconverted view are down. Of the
    // pairs of buttons voiroff and voiron, picoff and picon, the first of each is therefore in the
    // tree and the second is not.
    for (QWidget *shown : std::vector<QWidget *>{w.voiroff, w.bruleoff, w.Picture4, w.picoff, w.Columns, w.File1})
        EXPECT_TRUE(reached.count(shown)) << shown->objectName().toStdString();
    for (QWidget *notShown : std::vector<QWidget *>{w.voiron, w.picon, w.SSTab1, w.Find1, w.display, w.lab7})
        EXPECT_FALSE(reached.count(notShown)) << notShown->objectName().toStdString();
    // With the panel up, it is there and the columns are not.
    w.picoff_Click();
    // The second result replaces the first, so the expectations now turn round: the panel and
    // picon are reached, the columns and picoff are not.
    reached = walk();
    EXPECT_TRUE(reached.count(w.SSTab1));
    EXPECT_TRUE(reached.count(w.picon));
    EXPECT_FALSE(reached.count(w.Columns));
    EXPECT_FALSE(reached.count(w.picoff));
}

// LANGUAGE is a list and comes first; after it counts the first one set of LC_ALL, LC_MESSAGES and
// LANG. A name with a country is followed by its bare language and loses its encoding and
// modifier, so fr_CA:de with en_GB.UTF-8 gives fr_CA, fr, de, en_GB, en. The C locale adds
// nothing.
TEST(Translations, TheDesktopsLanguageIsReadAsGettextReadsIt)
{
    const struct {
        const char *language, *all, *messages, *lang;
        QStringList expected;
    } cases[] = {
        {"de", "", "", "", {"de"}},
        {"fr_CA:de", "", "", "en_GB.UTF-8", {"fr_CA", "fr", "de", "en_GB", "en"}},
        {"", "", "fr_FR.UTF-8@euro", "de_DE", {"fr_FR", "fr"}}, // LC_MESSAGES before LANG
        {"", "de_AT", "fr_FR", "", {"de_AT", "de"}},          // LC_ALL before both
        {"", "", "", "C.UTF-8", {}},
        {"", "", "", "", {}},
    };
    const char *const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // An unset variable is kept as a null array and an empty one as an empty array; the loop at
    // the end tells them apart by isNull().
    QByteArray saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = qgetenv(variables[i]);
    for (const auto &c : cases) {
        const char *values[] = {c.language, c.all, c.messages, c.lang};
        // An empty string in the table means that the variable is not set, so it is removed
        // instead of being set to nothing.
        for (int i = 0; i < 4; ++i)
            *values[i] ? qputenv(variables[i], values[i]) : qunsetenv(variables[i]);
        EXPECT_EQ(desktopLanguages(), c.expected) << c.language << " " << c.lang;
    }
    for (int i = 0; i < 4; ++i)
        saved[i].isNull() ? qunsetenv(variables[i]) : qputenv(variables[i], saved[i]);
}

TEST(DesktopEntry, NamesAndDescribesTheProgramInGermanAndFrench)
{
    // The entry is found from the path of this source file, so the test needs the source folder in
    // place when it runs, not only when it is built.
    QFile file(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../resources/velquor.desktop")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, QString> keys;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The first equals sign divides key and value, so a value may hold more of them. Headings
        // and empty lines have none and are skipped, as is a line that begins with one.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    for (const char *language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        for (const char *key : {"Name", "GenericName", "Comment", "Keywords"}) {
            // Builds keys such as Name[de]. A missing key yields an empty string from the map,
            // which the next line reports.
            const QString translated = keys[QStringLiteral("%1[%2]").arg(QLatin1String(key), QLatin1String(language))];
            EXPECT_FALSE(translated.isEmpty()) << key;
            if (std::string(key) != "Name") { // the program's name is its name in every language
                EXPECT_NE(translated, keys[QLatin1String(key)]) << key;
            }
        }
    }
}

TEST_F(StartTest, UnderGermanOrFrenchTheWindowSpeaksItAndEnglishOtherwise)
{
    writeForm(QStringLiteral("a.txt"), "q=1");
    writeForm(QStringLiteral("b.txt"), "no form at all, only a sentence of words");
    // For each language, texts from different parts of the window: a label, a button, a tool tip,
    // a heading, a tab, a message and two names meant for a screen reader. The third language has
    // no translation and expects the English words.
    const struct {
        const char *language;
        const char *drive, *copy, *remove, *heading, *tab, *invalid, *splitter, *row;
    } cases[] = {
        {"de", "Laufwerk wählen", "&Kopieren", "Entfernen", "Fragen ?", "Schrift",
         "Das ist keine gültige Datei zur Umwandlung !", "Breite der Listen", "Zeile 1"},
        {"fr", "Choisissez le lecteur", "&Copier", "Supprimer", "Questions ?", "Police",
         "Ce fichier n'est pas valide pour la conversion !", "Largeur des listes", "Ligne 1"},
        {"xx", "Select the drive", "&Copy to clipboard", "Remove form disk", "Questions ?", "Font", // no translation
         "This is not a valid file for conversion !", "Width of the lists", "Row 1"},
    };
    const QByteArray saved = qgetenv("LANGUAGE");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        qputenv("LANGUAGE", c.language);
        // The language is chosen before the window is built, so its texts are made in it. The
        // result names the translation in use and is empty when there is none, as for xx.
        EXPECT_EQ(useTranslation(desktopLanguages()), QString::fromLatin1(c.language == std::string("xx") ? "" : c.language));
        startInForms();
        Form1 &w = *window;
        w.show();
        EXPECT_EQ(w.Label1->text(), QString::fromUtf8(c.drive));
        EXPECT_EQ(w.Command2->text(), QString::fromUtf8(c.copy));
        EXPECT_EQ(w.bruleoff->toolTip(), QString::fromUtf8(c.remove));
        EXPECT_EQ(w.Label4->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(w.SSTab1->tabText(1), QString::fromUtf8(c.tab));
        // Neither this name nor the row's below is drawn as a text of the window, so a missing
        // translation would go unnoticed by eye.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w.Splitter1)->text(QAccessible::Name), QString::fromUtf8(c.splitter));
        EXPECT_EQ(w.Columns->model()->headerData(0, Qt::Vertical, Qt::AccessibleTextRole).toString(), QString::fromUtf8(c.row));
        // Every text is shown whole: no label, caption or button cuts its words.
        for (QLabel *label : w.findChildren<QLabel *>()) {
            // Hidden labels, empty ones and those that show a picture have no words to cut.
            if (label->isVisibleTo(&w) && !label->text().isEmpty() && label->pixmap().isNull()) {
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            }
        }
        for (QPushButton *button : w.findChildren<QPushButton *>()) {
            if (button->isVisibleTo(&w)) {
                // The ampersand marks the access key and is not drawn as a letter, so it is taken
                // out of a copy of the text before measuring. Eight pixels of the button's width
                // are kept for its frame.
                EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))),
                          button->width() - 8) << button->text().toStdString();
            }
        }
        clickFile(QStringLiteral("b.txt")); // no form: the message in the language too
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.back().text, QString::fromUtf8(c.invalid));
        // The next language needs a window of its own.
        window.reset();
    }
    saved.isNull() ? qunsetenv("LANGUAGE") : qputenv("LANGUAGE", saved);
    // Other tests compare with the English texts, so the last translation must not stay in force.
    useTranslation({});
}

TEST_F(StartTest, ListsAndViewsAreNamedByTheirLabels)
{
    start();
    // The third entry is the name as it is spoken, which need not be the label's text: Label4
    // reads "Questions ?" above the columns, while the columns themselves are named "Questions and
    // answers".
    const std::vector<std::tuple<QWidget *, QLabel *, QString>> named = {
        {window->Drive1, window->Label1, QStringLiteral("Select the drive")},
        {window->Dir1, window->Label2, QStringLiteral("Select the directory")},
        {window->File1, window->Label3, QStringLiteral("Click the file to decode")},
        {window->Columns, window->Label4, QStringLiteral("Questions and answers")},
        {window->display, window->lab7, QStringLiteral("This is the file before it was converted with Velquor !")},
        {window->PBar1, window->Label6, QStringLiteral("processing file")},
    };
    for (const auto &[widget, label, name] : named) {
        SCOPED_TRACE(widget->objectName().toStdString());
        // The label is tied to its control as its buddy, and the name is then checked on the
        // control itself, since that is where a screen reader asks for it.
        EXPECT_EQ(label->buddy(), widget);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
    // The drive list's value is the drive it shows.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->Drive1)->text(QAccessible::Value),
              window->Drive1->currentText());
    // The answers' heading is placed by trailing spaces, which a screen reader would read out.
    for (const int column : {0, 1})
        EXPECT_FALSE(window->Columns->model()->headerData(column, Qt::Horizontal).toString().endsWith(QLatin1Char(' ')));
}

// Complements the walk above: here each reached node must have a name, and the labels must be
// absent because their controls already carry the words.
TEST_F(StartTest, AScreenReaderMeetsNothingUnnamedAndNoLabelBesideTheControlItNames)
{
    // The second pair has an empty question on purpose, so the table holds a cell without any
    // text.
    startWith({{"a.txt", "name=Ann&=no question"}});
    Form1 &w = *window;
    w.show();
    clickFile(QStringLiteral("a.txt"));
    std::set<QObject *> reached;
    std::vector<std::string> unnamed;
    std::map<QAccessible::Role, QStringList> names;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        reached.insert(node->object());
        // A cell says what the file holds, an empty question too.
        if (node->text(QAccessible::Name).trimmed().isEmpty() && node->role() != QAccessible::Cell)
            unnamed.push_back(std::to_string(node->role()) + " " +
                              (node->object() ? node->object()->objectName().toStdString() : std::string("a part of ")) +
                              " in " + (node->parent() && node->parent()->object() ? node->parent()->object()->objectName().toStdString() : ""));
        // Names are gathered by role, which lets the headers of rows and columns be compared as
        // whole lists, in the order in which they are met.
        names[node->role()] << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                visit(child);
    };
    visit(QAccessible::queryAccessibleInterface(&w));
    EXPECT_EQ(unnamed, std::vector<std::string>());
    // A label met on its own next to its control would have the same words read twice.
    for (QWidget *label : std::vector<QWidget *>{w.Label1, w.Label2, w.Label3, w.Label4, w.Label5, w.Label6, w.lab7})
        EXPECT_FALSE(reached.count(label)) << label->objectName().toStdString();
    EXPECT_EQ(names[QAccessible::RowHeader], (QStringList{"Row 1", "Row 2"}));
    EXPECT_EQ(names[QAccessible::ColumnHeader], (QStringList{"Questions ?", "Answers..."}));
    EXPECT_TRUE(names[QAccessible::Pane].isEmpty());
    // The table still answers by cell, behind its headers.
    QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(w.Columns)->tableInterface();
    ASSERT_TRUE(cells);
    // Row 0 is the pair name=Ann, and its answer side is reached through the table interface, not
    // by walking the children.
    EXPECT_EQ(cells->cellAt(0, PairModel::AnswerSide)->text(QAccessible::Name), QStringLiteral("Ann"));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(w.Columns);
    QAccessibleInterface *cell = cells->cellAt(1, PairModel::AnswerSide);
    // The way from a cell to its number and back has to end at the same cell, and the cell has to
    // name the table as its parent; otherwise a screen reader would lose its place between them.
    EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    EXPECT_EQ(cell->parent(), table);
}

// Checks the actions' texts and shortcuts, then their state before and after a decoding, and last
// how often each name is met in the tree.
TEST_F(StartTest, EachCommandIsOneActionThatAScreenReaderMeetsOnce)
{
    startWith({{"a.txt", "q=1"}});
    Form1 &w = *window;
    w.show(); // what is not shown, a screen reader does not read
    // An empty key sequence in the list states that the command has no shortcut, which is checked
    // as well.
    const std::vector<std::tuple<QAction *, QString, QKeySequence>> commands = {
        {w.copyCommand, QStringLiteral("Copy to clipboard"), QKeySequence::Copy},
        {w.viewCommand, QStringLiteral("View unconverted"), {}},
        {w.removeCommand, QStringLiteral("Remove form disk"), QKeySequence(Qt::Key_Delete)},
        {w.saveCommand, QStringLiteral("Save as"), QKeySequence::Save},
        {w.printCommand, QStringLiteral("Print"), QKeySequence::Print},
        {w.settingsCommand, QStringLiteral("Show settings"), {}},
        {w.helpCommand, QStringLiteral("Need help ?"), QKeySequence::HelpContents},
        {w.exitCommand, QStringLiteral("Exit to Windows"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto &[action, text, keys] : commands) {
        // The action's text has no ampersand, although the copy button itself shows "&Copy to
        // clipboard".
        EXPECT_EQ(action->text(), text);
        EXPECT_EQ(action->shortcut(), keys) << text.toStdString();
    }
    // Before a decoding only help and exit can be pressed.
    EXPECT_FALSE(w.removeCommand->isEnabled());
    EXPECT_TRUE(w.helpCommand->isEnabled());
    w.removeCommand->trigger(); // a disabled action presses nothing
    EXPECT_TRUE(messageTexts().isEmpty());
    clickFile(QStringLiteral("a.txt"));
    // One decoded file is enough to enable the whole list, the command for removing it included.
    for (const auto &[action, text, keys] : commands)
        EXPECT_TRUE(action->isEnabled()) << text.toStdString();

    // The view's action shows the way back while the unconverted text is up, and the panel's
    // action is off meanwhile: its buttons and caption follow.
    w.viewCommand->trigger();
    // Triggered once, the action brings up the unconverted text and changes its own wording;
    // triggered again it returns, so the names counted below are the first ones.
    EXPECT_TRUE(w.display->isVisible());
    EXPECT_EQ(w.viewCommand->text(), QStringLiteral("View converted"));
    EXPECT_FALSE(w.settingsCommand->isEnabled());
    EXPECT_FALSE(w.picoff->isEnabled());
    EXPECT_FALSE(w.text9[Form1::SettingsCaption]->isEnabled());
    w.viewCommand->trigger();
    EXPECT_TRUE(w.settingsCommand->isEnabled());

    // Each command's name is read once, from its button: the captions repeat it unread.
    std::map<QString, int> names;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        // Invisible nodes are not counted but their children are still visited, and each of those
        // is judged by its own state.
        if (!node->state().invisible)
            ++names[node->text(QAccessible::Name)];
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&w));
    for (const QString &name : {QStringLiteral("Remove form disk"), QStringLiteral("Save as"), QStringLiteral("Print"),
                                QStringLiteral("Need help ?"), QStringLiteral("View unconverted")})
        EXPECT_EQ(names[name], 1) << name.toStdString();
}

// Drags `handle` with the left button through the offsets `path`, as a mouse held still on
// the screen would: the handle moves under it as it is dragged.
void dragHandle(QWidget &handle, std::initializer_list<int> path)
{
    // Held in the middle of the handle's width and 100 pixels down, so the handle has to be taller
    // than that.
    const QPoint grip(handle.width() / 2, 100);
    const int startX = handle.x();
    QTest::mousePress(&handle, Qt::LeftButton, {}, grip);
    // Mouse positions are relative to the handle, which moves during the drag, so the way it has
    // gone is taken off. If the handle has already moved 50 pixels, an offset of 120 on the screen
    // is 70 in its own coordinates.
    const auto at = [&](int dx) { return grip + QPoint(dx - (handle.x() - startX), 0); };
    for (const int dx : path)
        QTest::mouseMove(&handle, at(dx));
    // Released at the last offset of the path, which therefore must not be empty.
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, at(*(path.end() - 1)));
}

TEST(ShortenedName, KeepsTheStartAndShowsWhereANameDiffersFromItsNeighbours)
{
    // In a face of one advance, widths are counted in characters, and half of one to spare.
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(10); // an advance of 6 pixels, a whole number
    const QFontMetrics metrics(mono);
    // The unit in which the cases below give their widths.
    const int c = metrics.horizontalAdvance(QLatin1Char('x'));
    // Counting in characters holds only if the ellipsis is as wide as a letter, so this is made
    // sure of before the cases run.
    ASSERT_EQ(metrics.horizontalAdvance(QStringLiteral("\u2026")), c);
    const struct {
        // A name, the names above and below it in the list, the room in characters and the text
        // expected. With room for 14, report-2026-alpha-final.txt shares 18 characters with the
        // name above and 12 with the one below. The longer part decides, which gives 4 characters
        // of the start, the ellipsis and the 9 of final.txt. With a tenth of the alphabet less
        // room, at 10, the end is cut by a second ellipsis.
        const char *what, *name, *above, *below;
        int chars;
        const char *shown;
    } cases[] = {
        {"fits", "a.txt", "", "", 20, "a.txt"},
        {"from where it differs", "report-2026-alpha-final.txt", "report-2026-alpha-draft.txt",
         "report-2026-beta-final.txt", 14, "repo\u2026final.txt"},
        {"that still too wide", "report-2026-alpha-final.txt", "report-2026-alpha-draft.txt",
         "report-2026-beta-final.txt", 10, "repo\u2026fina\u2026"},
        {"a number whole", "form-0019-contact.txt", "form-0018-contact.txt", "form-0020-contact.txt", 16,
         "form\u20260019-conta\u2026"},
        {"first in the list", "form-0019-contact.txt", "", "form-0020-contact.txt", 16, "form\u20260019-conta\u2026"},
        {"differs within its start", "abcd-long-name.txt", "abXd-long-name.txt", "", 10, "abcd-long\u2026"},
        {"its neighbour goes on", "summary-of-the-day", "", "summary-of-the-day-2", 10, "summ\u2026y"},
        {"a surrogate pair whole", "notes-from-the-meeting-\U0001F600.txt", "",
         "notes-from-the-meeting-\U0001F601.txt", 14, "note\u2026\U0001F600.txt"},
        {"narrower than its start", "report-2026-alpha-final.txt", "report-2026-alpha-draft.txt", "", 4, "rep\u2026"},
    };
    // Half a character to spare keeps the result from hanging on a single pixel: at 6 pixels a
    // character, 14 of them come to 14 * 6 + 3 = 87.
    for (const auto &t : cases)
        EXPECT_EQ(shortenedName(QString::fromUtf8(t.name), QString::fromUtf8(t.above), QString::fromUtf8(t.below),
                                t.chars * c + c / 2, metrics),
                  QString::fromUtf8(t.shown))
            << t.what;
}

// Compares the rows as pictures, since two names that differ as text may still be drawn alike once
// they are shortened.
TEST_F(StartTest, LongNamesThatDifferInTheMiddleAreDrawnApartAndWholeAsATip)
{
    // 29 names sharing 61 characters, only their middles differ: at the design size, wider,
    // and with the left column dragged wider, every row is drawn unlike every other, with
    // no sideways scrolling, and the tool tip holds the whole name.
    const QString head = QStringLiteral("submission-2026-12-00");
    const QString tail = QStringLiteral("-contact-form-from-our-website-shop1.txt");
    ASSERT_EQ(head.size() + tail.size(), 61);
    QStringList names;
    // Two digits with a leading zero make the sorted order of the files the order in which they
    // are counted, on which the comparison with `names` below relies.
    for (int i = 1; i <= 29; ++i)
        names << head + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + tail;
    for (const QString &name : names)
        writeForm(name, "q=1");
    startInForms();
    Form1 &w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    FileList &list = *w.File1;
    ASSERT_EQ(list.fileNames(), names);
    int shownBefore = 0;
    for (const int wider : {0, 300, 450}) {
        SCOPED_TRACE(wider);
        // The window grows by 300 pixels at most. In the round of 450 the other 150 come from
        // dragging the left column.
        w.resize(w.minimumSize() + QSize(std::min(wider, 300), 0));
        if (wider > 300) { // the left column dragged 150 pixels wider
            dragHandle(*w.Splitter1, {150});
            // 137 is the list's width at the design size, to which the drag adds its 150.
            ASSERT_EQ(list.width(), 137 + 150);
        }
        // The rows may be laid out a little after the list has been resized, so the test waits
        // until the first row fills the viewport before it takes pictures.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list.visualRect(list.model()->index(0, 0)).width() == list.viewport()->width(); }, 3000))
            << list.visualRect(list.model()->index(0, 0)).width() << " in " << list.viewport()->width();
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
        std::vector<QImage> rows;
        QStringList drawn;
        for (int row = 0; row < names.size(); ++row) {
            const QModelIndex index = list.model()->index(row, 0);
            // A row has to lie in the viewport to be in the grabbed picture, and 29 rows need not
            // fit in at once.
            list.scrollTo(index);
            rows.push_back(list.viewport()->grab().toImage().copy(list.visualRect(index)));
            drawn << list.drawnText(row);
            // Shortening concerns the drawing alone: the tip and the accessible name still hold
            // the whole file name.
            EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), names[row]);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&list)->child(row)->text(QAccessible::Name), names[row]);
        }
        // Each pair is compared once, 29 * 28 / 2 = 406 pairs, and not only neighbours, for any
        // two rows drawn alike could be mistaken for each other.
        for (std::size_t a = 0; a < rows.size(); ++a)
            for (std::size_t b = a + 1; b < rows.size(); ++b)
                EXPECT_NE(rows[a], rows[b]) << names[int(a)].toStdString() << " and " << names[int(b)].toStdString()
                                            << " are drawn alike, as " << drawn[int(a)].toStdString();
        // Row 16 is the file numbered 17, because the numbers begin at 1. Its start is kept, and
        // the text goes on with the number that sets it apart.
        EXPECT_TRUE(drawn[16].startsWith(QStringLiteral("subm\u2026")) && drawn[16].contains(QStringLiteral("17-contact")))
            << drawn[16].toStdString();
        EXPECT_GE(drawn[16].size(), shownBefore); // wider shows more of it
        // Carried into the next round, where the list is wider and the drawn text may not be
        // shorter.
        shownBefore = int(drawn[16].size());
    }
}

TEST_F(StartTest, AQuickDecodingLeavesTheProgressBarUnpainted)
{
    startWith({{"a.txt", "q=1"}});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents(); // the first paint of every control
    // Counts the paint events that reach the bar. It returns false, so the bar still handles each
    // of them as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Installed after the first paint of the window, which would otherwise be counted as well.
    window->PBar1->installEventFilter(&counter);
    clickFile(QStringLiteral("a.txt"));
    EXPECT_EQ(counter.paints, 0);
    // Shows that the decoding really took place, since a click without effect would leave the bar
    // unpainted too.
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

TEST_F(StartTest, StoredSettingsAreApplied)
{
    // A yes is stored as -1 and a no as 0. Here that means answers only, in upper case.
    storeSetting(QStringLiteral("vq12_display="), -1);
    storeSetting(QStringLiteral("vq12_ucas="), -1);
    storeSetting(QStringLiteral("vq12_lcas="), 0);
    // The lowest byte of a stored colour is red, so 255 is pure red and not blue.
    storeSetting(QStringLiteral("vq12_backcolor="), 255);
    startWith({{"f.txt", "Name=ann&City=paris"}});
    Form1 &w = *window;
    EXPECT_EQ(w.Dir1->path(), forms());
    // With answers only the box takes the place of both columns, from x 166 and 454 wide, instead
    // of starting at 326.
    EXPECT_EQ(w.Reponse->geometry(), QRect(166, 105, 454, 297));
    EXPECT_EQ(w.Label5->x(), 166);
    EXPECT_FALSE(w.SSTab1->display->Command4->isEnabled());
    EXPECT_FALSE(w.SSTab1->font->Command6->isEnabled());
    EXPECT_TRUE(w.SSTab1->viewer[SettingsPanel::UpperCase]->isVisibleTo(w.SSTab1->font));
    EXPECT_EQ(baseOf(w.Columns), QColor(255, 0, 0));
    EXPECT_EQ(swatchOf(w.SSTab1->color->BackC), QColor(255, 0, 0));

    clickFile(QStringLiteral("f.txt"));
    // The questions are put in upper case too, although their column is not the one shown.
    EXPECT_EQ(questionColumn(), QStringLiteral("NAME\nCITY\n"));
    // With answers only the result leaves the questions out: one answer to a line, each ended by
    // CR and LF.
    EXPECT_EQ(w.resultText(), "ANN\r\nPARIS\r\n");
}

// The two flags contradict each other when both are set; the answer then keeps the case it has in
// the file.
TEST_F(StartTest, BothCaseFlagsPressNoCaseButtonAndShowMixedCase)
{
    storeSetting(QStringLiteral("vq12_ucas="), -1);
    storeSetting(QStringLiteral("vq12_lcas="), -1);
    startWith({{"f.txt", "Name=Ann"}});
    FontTab *tab = window->SSTab1->font;
    EXPECT_TRUE(tab->Command6->isEnabled());
    EXPECT_TRUE(tab->Command7->isEnabled());
    EXPECT_FALSE(tab->Command3->isEnabled()); // as designed
    clickFile(QStringLiteral("f.txt"));
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\n"));
}

TEST_F(StartTest, UnreadableStoredValuesGiveDefaults)
{
    // Neither the word "true" nor a colour's name is a number, so both settings fall back to their
    // defaults. The text colour next to them is readable and is still taken over, so one bad value
    // does not discard the rest.
    storeSetting(QStringLiteral("vq12_display="), QStringLiteral("true"));
    storeSetting(QStringLiteral("vq12_backcolor="), QStringLiteral("red"));
    storeSetting(QStringLiteral("vq12_forecolor="), 255);
    start();
    EXPECT_FALSE(window->runSettings().AnswersOnly);
    EXPECT_EQ(window->colours.BackColorSetting, 0u);
    EXPECT_EQ(window->colours.ForeColorSetting, 255u);
}

TEST_F(StartTest, DamagedSettingsFileGivesDefaults)
{
    QFile f(settingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SystemSettings\n\x01\x02garbage=\"unterminated\n");
    // Closed before the start, so the damaged bytes are in the file when the window reads its
    // settings.
    f.close();
    start();
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    EXPECT_EQ(window->colours.ForeColorSetting, 0x00FF00u);
}

TEST_F(StartTest, SavedDirectoryThatIsGoneOpensAtTheRoot)
{
    storeSetting(QStringLiteral("vq12_directorydefault="), temp.filePath(QStringLiteral("gone")));
    start();
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    // The directory that would be stored on leaving is the root as well, no longer the one that
    // has gone.
    EXPECT_EQ(window->directoryDefault(), QDir::rootPath());
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(StartTest, UnreadableVolumeReportsAndReturnsToTheSystemVolume)
{
    // The forms folder lies below `temp`, so listing `temp` as a volume of its own puts the saved
    // directory on a drive that cannot be read.
    volumes.list.append({temp.path() + QLatin1Char('/'), QStringLiteral("stick")});
    volumes.unreadable.insert(temp.path() + QLatin1Char('/'));
    startInForms();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Selected drive is unavailable")});
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Velquor"));
    EXPECT_EQ(window->Drive1->drive(), QDir::rootPath());
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());

    // Choosing it by hand does the same.
    dialogs.messages.clear();
    window->Drive1->setCurrentIndex(1);
    // Qt emits activated() for a user's choice but not when the index is set by code, so the
    // signal is sent by hand.
    Q_EMIT window->Drive1->activated(1);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Selected drive is unavailable")});
    EXPECT_EQ(window->Drive1->drive(), QDir::rootPath());
}

TEST_F(StartTest, NothingReadableOpensAtTheRootWithEmptyLists)
{
    // Here the system volume itself fails, so there is no other drive to return to.
    volumes.unreadable.insert(QDir::rootPath());
    start();
    EXPECT_EQ(window->Dir1->count(), 0);
    EXPECT_TRUE(window->File1->fileNames().isEmpty());
    EXPECT_EQ(window->directoryDefault(), QDir::rootPath());
    EXPECT_FALSE(window->SSTab1->display->Command5->isEnabled()); // the looks are still applied
    EXPECT_EQ(baseOf(window->Columns), QColor(Qt::black));
}

TEST_F(StartTest, ChangingDriveReturnsToItsLastDirectory)
{
    volumes.list.append({temp.path() + QLatin1Char('/'), QStringLiteral("stick")});
    startInForms();
    // Away to the other drive and back again: the directory is remembered for each drive, so the
    // second change ends in the forms folder and not at the top of the volume.
    window->Drive1->setDrive(QDir::rootPath());
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    window->Drive1->setDrive(temp.path() + QLatin1Char('/'));
    EXPECT_EQ(window->Dir1->path(), forms());
}

using BrowsingTest = WindowTest;

// The plain way through the window, with one click on a valid file, to which the later tests add
// one difference each.
TEST_F(BrowsingTest, ClickingAFileDecodesItAndEnablesTheCommands)
{
    startWith({{"a.txt", "name=Ann&city=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    Form1 &w = *window;
    EXPECT_EQ(questionColumn(), QStringLiteral("name\ncity\n"));
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\nParis\n"));
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
    // The bar is back at zero once the file has been decoded.
    EXPECT_EQ(w.PBar1->value(), 0);
    EXPECT_EQ(w.directoryDefault(), forms());
    EXPECT_EQ(w.decoded().FilePath, forms() + QStringLiteral("/a.txt"));
}

TEST_F(BrowsingTest, InvalidFileIsReportedAndDisablesTheCommands)
{
    // Forty times the letter x holds no question and no answer, so it is not taken for a form.
    startWith({{"a.txt", "name=Ann"}, {"b.bin", QByteArray(40, 'x')}});
    clickFile(QStringLiteral("a.txt"));
    clickFile(QStringLiteral("b.bin"));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("This is not a valid file for conversion !")});
    // The valid file clicked before must leave nothing behind: its commands are disabled and both
    // columns are emptied, so no command can act on a result that is no longer shown.
    EXPECT_EQ(enabledResultCommands(), 0);
    EXPECT_TRUE(questionColumn().isEmpty());
    EXPECT_TRUE(answerColumn().isEmpty());
}

// The keys alone are enough: each step selects the next file and decodes it, with no click and no
// Return.
TEST_F(BrowsingTest, ArrowKeysDecodeEachFileSelected)
{
    startWith({{"1.txt", "q=one"}, {"2.txt", "q=two"}, {"3.txt", "q=three"}});
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window->File1, Qt::Key_Down);
        seen << answerColumn();
    }
    EXPECT_EQ(seen, (QStringList{"one\n", "two\n", "three\n"}));
    QTest::keyClick(window->File1, Qt::Key_Up);
    EXPECT_EQ(answerColumn(), QStringLiteral("two\n"));
}

TEST_F(BrowsingTest, DirectoryClickEmptiesTheColumnsAndOpeningRepointsTheFiles)
{
    writeForm(QStringLiteral("a.txt"), "name=Ann");
    QDir(forms()).mkdir(QStringLiteral("Sub"));
    writeForm(QStringLiteral("inner.txt"), "x=1", forms() + QStringLiteral("/Sub"));
    startInForms();
    clickFile(QStringLiteral("a.txt"));
    DirectoryList *dir = window->Dir1;
    QListWidgetItem *sub = dir->findItems(QStringLiteral("Sub"), Qt::MatchEndsWith).value(0);
    ASSERT_NE(sub, nullptr);
    const QPoint at = dir->visualItemRect(sub).center();
    // A single click on a folder drops the result that is shown but does not open the folder; that
    // takes the Return key further down.
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(questionColumn().isEmpty());
    EXPECT_EQ(enabledResultCommands(), 0);
    EXPECT_EQ(window->File1->path(), forms()); // a click only selects

    QTest::keyClick(dir, Qt::Key_Return);
    EXPECT_EQ(dir->path(), forms() + QStringLiteral("/Sub"));
    // Both lists have moved on together, so the files are now those of the subfolder.
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("inner.txt")});
}

TEST_F(BrowsingTest, AChangeInTheFolderNeverMovesTheFocus)
{
    // A subfolder and a file arrive while each control of the browsing side has the focus.
    startWith({{"a.txt", "q=1"}});
    clickFile(QStringLiteral("a.txt"));
    Form1 &w = *window;
    ASSERT_TRUE(showActive());
    // Makes the names new in each round, since making a folder that is already there would fail.
    int step = 0;
    for (QWidget *focused : std::vector<QWidget *>{w.Dir1, w.File1, w.Filter1->FilterText, w.Columns, w.Command2,
                                                   w.voiroff, w.bruleoff, w.Picture4, w.Picture3, w.picoff, w.Drive1}) {
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->setFocus();
        ASSERT_TRUE(focused->hasFocus());
        // Read before the folder is changed. Read afterwards, it might include the change already,
        // and the wait would run out.
        const int before = w.File1->followedChanges();
        ++step;
        ASSERT_TRUE(QDir(forms()).mkdir(QStringLiteral("sub%1").arg(step)));
        writeForm(QStringLiteral("new%1.txt").arg(step), "q=2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.File1->followedChanges() > before; }, 3000));
        // Leaves time for anything the change sets off later, as the focus could also be moved a
        // moment after the lists are filled.
        QTest::qWait(50);
        EXPECT_EQ(QApplication::focusWidget(), focused)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
}

TEST_F(BrowsingTest, DirectoryListShowsAncestorsThenSubdirectoriesWithoutRegardToCase)
{
    // Names in both cases and one that begins with a dot, made in an order that is not the sorted
    // one.
    for (const char *name : {"beta", "Alpha", "gamma", ".hidden"})
        QDir(forms()).mkdir(QString::fromLatin1(name));
    startWith({{".secret", "a=1"}, {"B.txt", "a=1"}, {"a.txt", "a=1"}});
    QStringList entries;
    for (int i = 0; i < window->Dir1->count(); ++i)
        entries << window->Dir1->item(i)->text().trimmed();
    // The comparison below takes the last four entries, so there have to be at least that many.
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries.first(), QDir::toNativeSeparators(QDir::rootPath()));
    // The open folder comes last among its ancestors and is followed by its subfolders. Alpha
    // stands before beta, and .hidden is missing.
    EXPECT_EQ(entries.mid(entries.size() - 4), (QStringList{"forms", "Alpha", "beta", "gamma"}));
    // Sorted without regard to case, a.txt comes before B.txt; by character code it would be the
    // other way round. The file that begins with a dot is left out.
    EXPECT_EQ(window->File1->fileNames(), (QStringList{"a.txt", "B.txt"}));
}

using PanelTest = WindowTest;

TEST_F(PanelTest, ShowingThePanelHidesTheColumnsAndClosingDecodesAgain)
{
    startWith({{"a.txt", "Name=Ann&City=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    Form1 &w = *window;
    w.show();
    QTest::mouseClick(w.picoff, Qt::LeftButton);
    EXPECT_TRUE(w.SSTab1->isVisible());
    EXPECT_FALSE(w.Question->isVisible());
    // While the panel covers the columns, the button for the unconverted view is off.
    EXPECT_FALSE(w.voiroff->isEnabled());
    EXPECT_EQ(w.text9[Form1::SettingsCaption]->text(), QStringLiteral("hide settings"));

    QTest::mouseClick(w.SSTab1->display->Command4, Qt::LeftButton);
    QTest::mouseClick(w.SSTab1->font->Command6, Qt::LeftButton);
    // Closing the panel decodes the file again with the choices made in it, so the two clicks
    // above show in the columns, in the result and on the clipboard.
    QTest::mouseClick(w.picon, Qt::LeftButton);
    EXPECT_FALSE(w.SSTab1->isVisible());
    EXPECT_TRUE(w.Reponse->isVisible());
    EXPECT_EQ(w.text9[Form1::SettingsCaption]->text(), QStringLiteral("show settings"));
    EXPECT_EQ(w.Reponse->geometry(), QRect(166, 105, 454, 297));
    EXPECT_EQ(answerColumn(), QStringLiteral("ANN\nPARIS\n"));
    EXPECT_EQ(w.resultText(), "ANN\r\nPARIS\r\n");
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(clipboard.text, QStringLiteral("ANN\r\nPARIS\r\n"));

    // Back to both columns in lower case.
    w.picoff_Click();
    // click() presses a button directly, so it does not matter which of the panel's tabs is in
    // front.
    w.SSTab1->display->Command5->click();
    w.SSTab1->font->Command7->click();
    EXPECT_TRUE(w.SSTab1->viewer[SettingsPanel::LowerCase]->isVisibleTo(w.SSTab1->font));
    EXPECT_FALSE(w.SSTab1->viewer[SettingsPanel::UpperCase]->isVisibleTo(w.SSTab1->font));
    w.picon_Click();
    EXPECT_EQ(w.Reponse->geometry(), QRect(326, 105, 297, 297));
    EXPECT_EQ(questionColumn(), QStringLiteral("name\ncity\n"));
    // With both columns shown a line of the result holds the question, an equals sign between four
    // spaces on each side, and the answer.
    EXPECT_EQ(w.resultText(), "name    =    ann\r\ncity    =    paris\r\n");
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

TEST_F(PanelTest, AChoiceLeavesTheFocusInThePanel)
{
    start();
    ASSERT_TRUE(showActive());
    window->picoff_Click();
    for (QPushButton *choice : {window->SSTab1->display->Command4, window->SSTab1->font->Command6,
                                window->SSTab1->font->Command7}) {
        SCOPED_TRACE(choice->objectName().toStdString());
        // The button's own tab has to be in front, as a control on a hidden tab cannot take the
        // focus.
        window->SSTab1->setCurrentWidget(choice->parentWidget());
        choice->setFocus();
        QTest::keyClick(choice, Qt::Key_Space); // pressed from the keyboard, as the mouse would
        EXPECT_FALSE(choice->isEnabled()); // the choice in force
        // A button that is disabled while it has the focus passes it on, and it may not land
        // outside the panel, where the next key would act on something else.
        EXPECT_TRUE(window->SSTab1->isAncestorOf(QApplication::focusWidget()));
    }
}

// While the panel is open the case buttons work on the texts already shown. Once they are in
// capitals the small letters are lost, so mixed case has nothing to go back to until closing the
// panel reads the file again.
TEST_F(PanelTest, CaseButtonsRecaseTheShownColumnsAtOnce)
{
    startWith({{"a.txt", "Name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    window->picoff_Click();
    window->SSTab1->Command6_Click();
    EXPECT_EQ(answerColumn(), QStringLiteral("ANN\n"));
    window->SSTab1->Command3_Click(); // mixed leaves the texts as they are
    EXPECT_EQ(answerColumn(), QStringLiteral("ANN\n"));
    window->picon_Click();
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\n"));
}

TEST_F(PanelTest, FailedRedecodeLeavesTheCommandsDisabled)
{
    startWith({{"a.txt", "Name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    window->picoff_Click();
    writeForm(QStringLiteral("a.txt"), QByteArray(40, 'x')); // spoiled while the panel is shown
    window->picon_Click();
    // The failure is reported as for a clicked file, and the commands that were enabled before the
    // panel was opened stay off.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("This is not a valid file for conversion !")});
    EXPECT_EQ(enabledResultCommands(), 0);
}

TEST_F(PanelTest, ColoursChosenCancelledAndDefault)
{
    startInForms();
    Form1 &w = *window;
    // The colour dialog's answers in the order in which they are used: red, cancelled, blue. The
    // lowest byte is red, so 0xFF0000 is blue.
    dialogs.colours = {ColourValue(0x0000FF), std::nullopt, ColourValue(0xFF0000)};
    w.SSTab1->Command8_Click(); // red background
    EXPECT_EQ(baseOf(w.Columns), QColor(255, 0, 0));
    EXPECT_EQ(swatchOf(w.SSTab1->color->BackC), QColor(255, 0, 0));
    EXPECT_EQ(w.colours.BackColorSetting, 0x0000FFu);
    w.SSTab1->Command8_Click(); // cancelled
    // Cancelling keeps the red from before, both in the setting and on the columns.
    EXPECT_EQ(w.colours.BackColorSetting, 0x0000FFu);
    EXPECT_EQ(baseOf(w.Columns), QColor(255, 0, 0));
    w.SSTab1->Command9_Click(); // blue text
    EXPECT_EQ(textOf(w.Columns), QColor(0, 0, 255));
    EXPECT_EQ(w.colours.ForeColorSetting, 0xFF0000u);

    // The default button changes both colours at once, to green on black, and asks nothing: all
    // the prepared answers have been used by now.
    w.SSTab1->Command10_Click();
    EXPECT_EQ(baseOf(w.Columns), QColor(Qt::black));
    EXPECT_EQ(textOf(w.Columns), QColor(0, 255, 0));
    EXPECT_EQ(swatchOf(w.SSTab1->color->ForeC), QColor(0, 255, 0));
    EXPECT_EQ(w.colours.BackColorSetting, 0u);
    EXPECT_EQ(w.colours.ForeColorSetting, 0x00FF00u);
}

using LayoutTest = WindowTest;

TEST_F(LayoutTest, LargerWindowGrowsTheFileListAndColumnsInProportionAndNeverShrinksBelowItsDesign)
{
    startWith({{"a.txt", "name=Ann&city=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    Form1 &w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize design(629, 451);
    EXPECT_EQ(w.size(), design);
    EXPECT_EQ(w.minimumSize(), design);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Kept to be compared, pixel by pixel, with the window after it has grown and come back.
    const QImage atDesign = w.grab().toImage();

    // How each control moves (dx, dy) and grows (dw, dh) with the window 300 wider and 200
    // taller: the columns share the width as 153 to 297, their design widths.
    struct Growth {
        QWidget *widget;
        int dx, dy, dw, dh;
    };
    // The 300 pixels are shared as 300 * 153 / 450 = 102 for the questions and 198 for the
    // answers, so the answers also move right by 102. The panel keeps its size and stays centred,
    // which moves it by half of each growth, 150 and 100.
    const std::vector<Growth> growths = {
        {w.Shape1, 0, 0, 0, 200},     {w.Dir1, 0, 0, 0, 0},       {w.File1, 0, 0, 0, 200},
        {w.Command2, 0, 200, 0, 0},   {w.Command1, 0, 200, 0, 0}, {w.Frame2, 0, 0, 300, 0},
        {w.Picture2, 0, 0, 0, 0},     {w.Label4, 0, 0, 0, 0},     {w.Question, 0, 0, 102, 200},
        {w.Reponse, 102, 0, 198, 200}, {w.Label5, 102, 0, 0, 0},  {w.Columns, 0, 0, 300, 200},
        {w.PBar1, 0, 200, 300, 0},    {w.Label6, 0, 200, 0, 0},   {w.display, 0, 0, 300, 200},
        {w.SSTab1, 150, 100, 0, 0},
    };
    std::vector<QRect> designed;
    // The places are noted before the resize, since the expectations are changes against them.
    for (const Growth &g : growths)
        designed.push_back(g.widget->geometry());
    w.resize(design + QSize(300, 200));
    for (std::size_t i = 0; i < growths.size(); ++i) {
        const Growth &g = growths[i];
        SCOPED_TRACE(g.widget->objectName().toStdString());
        // adjusted() moves the edges, so the right and lower ones take the movement and the growth
        // together, while the left and upper ones take only the movement.
        EXPECT_EQ(g.widget->geometry(), designed[i].adjusted(g.dx, g.dy, g.dx + g.dw, g.dy + g.dh));
    }
    // The grey gap between the boxes keeps its width; answers only spans both boxes' place.
    EXPECT_EQ(w.Reponse->x() - (w.Question->x() + w.Question->width()), 8);
    w.SSTab1->Command4_Click();
    // The width of 454 with the whole 300 added: with a single box there is nothing to share.
    EXPECT_EQ(w.Reponse->geometry(), QRect(166, 105, 454 + 300, 297 + 200));
    EXPECT_EQ(w.Label5->x(), 166);
    EXPECT_EQ(w.Columns->geometry(), w.Reponse->geometry());
    w.SSTab1->Command5_Click();

    // Back at the design size every pixel is as it was; smaller is refused.
    w.resize(design);
    EXPECT_EQ(w.grab().toImage(), atDesign);
    w.resize(design - QSize(100, 100));
    // The window's minimum is its design size, so a request for less has no effect.
    EXPECT_EQ(w.size(), design);
}

TEST_F(LayoutTest, TheLeftColumnIsDraggedWiderOutOfTheExtraWidthAndComesBackAtTheNextStart)
{
    startWith({{"a.txt", "name=Ann&city=Paris"}});
    Form1 &w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize design(629, 451);
    // Two moves, to half the way and to its end, so the handle is already in motion when the
    // second one is worked out.
    const auto drag = [&](int dx) { dragHandle(*w.Splitter1, {dx / 2, dx}); };
    // At the design size the columns have no width to give.
    const QRect files = w.File1->geometry(), columns = w.Columns->geometry(), frame = w.Frame2->geometry();
    // The window is as narrow as its design, so even a drag of 100 pixels may change nothing.
    drag(100);
    EXPECT_EQ(w.File1->geometry(), files);
    EXPECT_EQ(w.Columns->geometry(), columns);

    // 300 wider: the left column takes what it is dragged, up to those 300; everything right of
    // it moves over and the columns give up the width.
    w.resize(design + QSize(300, 0));
    // Each drag goes on from where the last one ended: 120, then 1000 more held at the 300 there
    // are, then back to 0 and no further, then 90.
    const struct {
        int dx, wider;
    } drags[] = {{120, 120}, {1000, 300}, {-1000, 0}, {90, 90}};
    for (const auto &d : drags) {
        SCOPED_TRACE(d.dx);
        drag(d.dx);
        // 153 is the panel's width at the design size.
        EXPECT_EQ(w.Shape1->width(), 153 + d.wider);
        for (QWidget *panel : std::vector<QWidget *>{w.Drive1, w.Dir1, w.File1, w.Filter1->FilterText, w.Command1})
            EXPECT_EQ(panel->width(), files.width() + d.wider) << panel->objectName().toStdString();
        // The left edge moves with the panel while the right one stays at the window's, so the
        // columns lose exactly what the panel gains.
        EXPECT_EQ(w.Columns->geometry(), columns.adjusted(d.wider, 0, 300, 0));
        EXPECT_EQ(w.Frame2->geometry(), frame.adjusted(d.wider, 0, 300, 0));
        EXPECT_EQ(w.Splitter1->x(), w.Shape1->geometry().right() + 1);
        EXPECT_EQ(w.Label4->x(), 166 + d.wider);
    }
    w.close();
    QSettings stored(settingsPath(), QSettings::IniFormat);
    // The last drag left the panel 90 pixels wider than designed: 153 + 90 = 243.
    EXPECT_EQ(stored.value(QStringLiteral("Window/LeftPanelWidth")).toString(), QStringLiteral("243"));
    stored.beginGroup(QStringLiteral("SystemSettings"));
    EXPECT_EQ(stored.childKeys().size(), 6); // the six settings' section holds the six
    stored.endGroup();

    // The next start shows it again where the window has room; a width absent or damaged
    // gives the design width.
    const struct {
        // 243 gives back the 90, and 200 gives 200 - 153 = 47. A value below the design width or
        // far too large is not brought to the nearest limit but dropped, so 99999 gives 0 and not
        // the 300 that would fit.
        const char *stored;
        int wider;
    } starts[] = {{"243", 90}, {"200", 47}, {nullptr, 0}, {"abc", 0}, {"-5", 0}, {"152", 0}, {"99999", 0}};
    for (const auto &t : starts) {
        SCOPED_TRACE(t.stored ? t.stored : "absent");
        // The old window goes before the store is changed, so that its end cannot write over the
        // value under test.
        window.reset();
        {
            // The block ends the QSettings object, which writes its changes to the file before the
            // next start reads it.
            QSettings s(settingsPath(), QSettings::IniFormat);
            if (t.stored)
                s.setValue(QStringLiteral("Window/LeftPanelWidth"), QString::fromLatin1(t.stored));
            else
                s.remove(QStringLiteral("Window/LeftPanelWidth"));
        }
        startInForms();
        window->show();
        // The stored width has no effect yet, as there is no extra width to take it from; it shows
        // once the window has been made wider.
        EXPECT_EQ(window->File1->width(), files.width()); // at the design size, as designed
        window->resize(design + QSize(300, 0));
        EXPECT_EQ(window->File1->width(), files.width() + t.wider);
    }
}

// Goes round the whole chain of controls with Tab and then with Shift+Tab, and looks at the drawn
// frame at each stop.
TEST_F(LayoutTest, TabVisitsTheControlsInTheDesignedOrderBothWaysAndTheFocusIsDrawn)
{
    startWith({{"a.txt", "name=Ann&city=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    Form1 &w = *window;
    ASSERT_TRUE(showActive());
    // The settings panel and the controls that do not show at the moment are not among the stops.
    const std::vector<QWidget *> order = {w.Command1, w.Drive1,  w.Dir1,     w.Filter1->FilterText,
                                          w.File1,    w.Command2, w.voiroff, w.bruleoff,
                                          w.Picture4, w.Picture3, w.picoff,  w.Picture2, w.OneFileButton,
                                          w.AllFilesButton, w.SummaryButton, w.Columns};
    auto *ring = w.findChild<FocusRing *>(QStringLiteral("FocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.Command1); // where the window opens
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
        // One step more than there are controls, so the return from the last to the first is
        // checked too.
        for (std::size_t step = 0; step <= order.size(); ++step) {
            // Forwards the remainder turns step 16 of 16 into place 0. Backwards the places run 0,
            // 15, 14 and so on down to 0 again.
            const std::size_t at = backwards ? (order.size() - step) % order.size() : step % order.size();
            QWidget *focused = QApplication::focusWidget();
            ASSERT_EQ(focused, order[at]) << "step " << step << ": "
                                          << (focused ? focused->objectName().toStdString() : "nothing");
            // The ring lies around the control, in the window's blue, on every side.
            EXPECT_EQ(ring->target(), focused);
            EXPECT_TRUE(ring->isVisible());
            // The control's place is worked out in the window's coordinates, because the ring is
            // looked for in a picture of the whole window and a control may lie inside another.
            const QRect control(focused->mapTo(&w, QPoint(0, 0)), focused->size());
            const QImage shot = w.grab().toImage();
            // The ring keeps kGap pixels away from the control, so the first pixel past the gap,
            // at the middle of each side, has to be blue.
            const int out = FocusRing::kGap + 1;
            for (const QPoint &p : {QPoint(control.left() - out, control.center().y()),
                                    QPoint(control.right() + out, control.center().y()),
                                    QPoint(control.center().x(), control.top() - out),
                                    QPoint(control.center().x(), control.bottom() + out)})
                EXPECT_EQ(QColor(shot.pixel(p)), QColor(0, 0, 0xFF)) << p.x() << "," << p.y();
            QTest::keyClick(focused, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        // The loop also pressed Tab after its last check, which took the focus one control past
        // the first.
        if (!backwards) // one Shift+Tab back to where the walk began
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    }
}

// The parameter chooses the way out: true for the exit button, false for the window's close box.
// Both have to store the same.
class LeavingTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeavingTest, StoresTheSixSettings)
{
    startWith({{"a.txt", "Name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    window->SSTab1->Command4_Click();
    window->SSTab1->Command7_Click();
    // The answers for the two colour buttons pressed next, first the background and then the text.
    dialogs.colours = {ColourValue(0x0000FF), ColourValue(0x123456)};
    window->SSTab1->Command8_Click();
    window->SSTab1->Command9_Click();
    if (GetParam())
        window->Command1_Click();
    else
        window->close();
    // A yes is stored as -1 and a no as 0. Lower case was chosen, so its key holds the -1 and the
    // one for upper case the 0.
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_display=")), QStringLiteral("-1"));
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_ucas=")), QStringLiteral("0"));
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_lcas=")), QStringLiteral("-1"));
    // Colours are stored as decimal numbers, so the red of 0x0000FF reads 255.
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_backcolor=")), QStringLiteral("255"));
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_forecolor=")), QString::number(0x123456));
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_directorydefault=")), forms());

    // And the next start shows them again.
    window.reset();
    // start() reads the store afresh, so what is seen next comes from the values just written and
    // not from the closed window.
    start();
    EXPECT_EQ(window->Reponse->geometry(), QRect(166, 105, 454, 297));
    EXPECT_FALSE(window->SSTab1->font->Command7->isEnabled());
    EXPECT_EQ(baseOf(window->Columns), QColor(255, 0, 0));
    EXPECT_EQ(window->Dir1->path(), forms());
}

INSTANTIATE_TEST_SUITE_P(ExitButtonAndCloseBox, LeavingTest, ::testing::Bool());

// The letter case is kept in two keys, upper and lower: what a start makes of each pair, and
// what leaving stores after the user's choices, if any.
struct CaseKeys {
    const char *name;
    // Variants, because the cases store text as well as numbers.
    QVariant upper, lower;               // as stored before the start
    // May be empty, and then the stored pair is tested just as the start reads it.
    std::vector<LetterCase> chosen;      // the case buttons pressed, in turn
    QByteArray result;                   // of "Élan=Mixed", after the choices
    const char *storedUpper, *storedLower; // after leaving
};

// GoogleTest calls this to print a parameter; without it a failing case would be shown by its
// bytes and not by its name.
void PrintTo(const CaseKeys &c, std::ostream *os) { *os << c.name; }

class CaseKeysTest : public WindowTest, public ::testing::WithParamInterface<CaseKeys> {};

// Leaving writes the pair as it was understood, except that two set flags stay as they are until
// the user presses a case button.
TEST_P(CaseKeysTest, ReadAsOneCaseAndStoredBackAsFoundUntilOneIsChosen)
{
    const CaseKeys &c = GetParam();
    // Both keys are stored before the start, as that is when the window makes one letter case of
    // them.
    storeSetting(QStringLiteral("vq12_ucas="), c.upper);
    storeSetting(QStringLiteral("vq12_lcas="), c.lower);
    startWith({{"f.txt", "%C3%89lan=Mixed"}});
    for (const LetterCase chosen : c.chosen) {
        SettingsPanel &panel = *window->SSTab1;
        // The buttons' handlers stand for the choices: Command6 for upper case, Command7 for
        // lower, and Command3 for what is left, mixed case.
        chosen == LetterCase::Upper   ? panel.Command6_Click()
        : chosen == LetterCase::Lower ? panel.Command7_Click()
                                      : panel.Command3_Click();
    }
    // The file is opened after the choices, so its result is decoded in the case finally chosen.
    clickFile(QStringLiteral("f.txt"));
    EXPECT_EQ(window->resultText(), c.result);
    // The keys are written when the window closes, so they are read back only after this.
    window->close();
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_ucas=")), QLatin1String(c.storedUpper));
    EXPECT_EQ(storedSetting(QStringLiteral("vq12_lcas=")), QLatin1String(c.storedLower));
}

// The question begins with an accented capital, coded in the file as the UTF-8 bytes C3 and 89, so
// a change of case limited to ASCII letters would show in the other two results.
const QByteArray kMixedResult = "Élan    =    Mixed\r\n";
const QByteArray kUpperResult = "ÉLAN    =    MIXED\r\n";
const QByteArray kLowerResult = "élan    =    mixed\r\n";
// Some of the pairs need a closer look. A stored 7 counts as set and goes back as -1, while the
// word "yes" is no number and counts as not set. With both keys at -1 the pair is left alone until
// upper case is chosen, which makes it -1 and 0; a choice of mixed case makes it 0 and 0.
INSTANTIATE_TEST_SUITE_P(
    Stored, CaseKeysTest,
    ::testing::Values(
        CaseKeys{"Neither", 0, 0, {}, kMixedResult, "0", "0"},
        CaseKeys{"Upper", -1, 0, {}, kUpperResult, "-1", "0"},
        CaseKeys{"AnyNumberButZeroIsTrue", 0, 7, {}, kLowerResult, "0", "-1"},
        CaseKeys{"NoNumberGivesTheDefault", QStringLiteral("yes"), -1, {}, kLowerResult, "0", "-1"},
        CaseKeys{"BothReadAsMixedAndStayBoth", -1, -1, {}, kMixedResult, "-1", "-1"},
        CaseKeys{"BothThenUpper", -1, -1, {LetterCase::Upper}, kUpperResult, "-1", "0"},
        CaseKeys{"BothThenUpperThenMixed", -1, -1, {LetterCase::Upper, LetterCase::Mixed}, kMixedResult, "0", "0"},
        CaseKeys{"LowerThenMixed", 0, -1, {LetterCase::Mixed}, kMixedResult, "0", "0"}),
    [](const ::testing::TestParamInfo<CaseKeys> &info) { return std::string(info.param.name); });

} // namespace
} // namespace velquor::test
