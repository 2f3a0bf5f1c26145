#include "app/weather/WeatherSettingsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <charconv>

#include "app/panel/PanelStyle.h"
#include "app/shell/HoverRowButton.h"
#include "app/shell/SystemSettings.h"
#include "app/shell/Theme.h"
#include "app/weather/WeatherService.h"
#include "core/settings/Preferences.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

constexpr int kRowHeight = 34;

QString colour(const QColor& c) {
    return c.name(QColor::HexArgb);
}

// A checkbox drawn as a switch: a capsule with a round knob.
class SwitchBox : public QCheckBox {
public:
    explicit SwitchBox(QWidget* parent) : QCheckBox(parent) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {34, 20}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? QColor(10, 132, 255) : Theme::white(0.18));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        double knob = track.height() - 4;
        double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        p.setBrush(isEnabled() ? QColor(Qt::white) : Theme::white(0.5));
        p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

QLabel* label(const QString& text, const QColor& color, double size = 13, QFont::Weight weight = QFont::Normal) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(PanelStyle::font(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour(color)));
    return l;
}

// One row of a group: fixed height, with the group's side insets.
QHBoxLayout* rowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(8);
    row->setMinimumHeight(kRowHeight);
    return layout;
}

// A rounded group of rows with hairlines between them.
class Group : public QWidget {
public:
    explicit Group(QWidget* parent) : QWidget(parent) {
        box_ = new QVBoxLayout(this);
        box_->setContentsMargins(0, 2, 0, 2);
        box_->setSpacing(0);
    }
    QVBoxLayout* box() const { return box_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::white(0.08), 1));
        p.setBrush(Theme::white(0.05));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setPen(QPen(Theme::separator(), 1));
        bool first = true;
        for (int i = 0; i < box_->count(); ++i) {
            QWidget* row = box_->itemAt(i)->widget();
            if (!row || !row->isVisibleTo(this)) continue;
            if (!first) p.drawLine(QPointF(12, row->y() + 0.5), QPointF(width() - 12, row->y() + 0.5));
            first = false;
        }
    }

private:
    QVBoxLayout* box_;
};

QString coordinates(double latitude, double longitude) {
    auto fixed = [](double value) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        return std::string(buffer, result.ptr);
    };
    return QString::fromStdString(fixed(latitude) + ", " + fixed(longitude));
}

const char* kButtonStyle =
    "QPushButton { color: white; background: rgba(255,255,255,0.12); border: none; border-radius: 6px;"
    " padding: 4px 12px; font-size: 12px; }"
    "QPushButton:hover { background: rgba(255,255,255,0.18); }"
    "QPushButton:disabled { color: rgba(255,255,255,0.3); background: rgba(255,255,255,0.05); }";

QPushButton* button(const QString& title) {
    auto* b = new QPushButton(title);
    b->setStyleSheet(QString::fromLatin1(kButtonStyle));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QProgressBar* spinner() {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(36, 4);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,0.1); border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: rgba(255,255,255,0.6); border-radius: 2px; }"));
    return bar;
}

}  // namespace

std::vector<HomeWidget> WeatherSettingsPane::withWeather(std::vector<HomeWidget> widgets, bool on) {
    bool present = std::find(widgets.begin(), widgets.end(), HomeWidget::weather) != widgets.end();
    if (!on) {
        std::erase(widgets, HomeWidget::weather);
        return widgets;
    }
    if (!present) widgets.insert(widgets.begin() + (widgets.empty() ? 0 : 1), HomeWidget::weather);
    return widgets;
}

WeatherSettingsPane::WeatherSettingsPane(Preferences& prefs, WeatherService& weather, QWidget* parent,
                                         const Calendar& calendar)
    : QWidget(parent), prefs_(prefs), weather_(weather), time_(DateFormat::shortTime(calendar)) {
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);

    // Section 1: the widget and the unit.
    auto* general = new Group(this);
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        layout->addWidget(label(QStringLiteral("Show the Weather widget on the Reva"), Qt::white));
        layout->addStretch(1);
        widgetToggle_ = new SwitchBox(row);
        layout->addWidget(widgetToggle_);
        general->box()->addWidget(row);
        connect(widgetToggle_, &QCheckBox::toggled, this,
                [this](bool on) { prefs_.setHomeWidgets(withWeather(prefs_.homeWidgets(), on)); });
    }
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        layout->addWidget(label(QStringLiteral("Temperature"), Qt::white));
        layout->addStretch(1);
        unitPicker_ = new QComboBox(row);
        unitPicker_->addItem(QStringLiteral("Automatic"));
        unitPicker_->addItem(QStringLiteral("Celsius (\u00B0C)"));
        unitPicker_->addItem(QStringLiteral("Fahrenheit (\u00B0F)"));
        unitPicker_->setStyleSheet(
            QStringLiteral("QComboBox { color: white; background: rgba(255,255,255,0.12); border: none;"
                           " border-radius: 6px; padding: 3px 10px; min-width: 120px; font-size: 12px; }"
                           "QComboBox::drop-down { border: none; width: 16px; }"
                           "QComboBox QAbstractItemView { color: white; background: #2a2a2c;"
                           " selection-background-color: #0a84ff; }"));
        layout->addWidget(unitPicker_);
        general->box()->addWidget(row);
        connect(unitPicker_, &QComboBox::activated, this, [this](int index) {
            static constexpr WeatherUnitChoice kChoices[] = {WeatherUnitChoice::automatic, WeatherUnitChoice::celsius,
                                                             WeatherUnitChoice::fahrenheit};
            if (index >= 0 && index < 3) prefs_.setWeatherUnit(kChoices[index]);
        });
    }
    column->addWidget(general);
    column->addSpacing(10);

    // Section 2: the place.
    column->addWidget(label(QStringLiteral("Place"), Theme::secondary(), 11, QFont::DemiBold));
    auto* place = new Group(this);
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        layout->addWidget(label(QStringLiteral("Use this computer's location"), Qt::white));
        layout->addStretch(1);
        locationToggle_ = new SwitchBox(row);
        layout->addWidget(locationToggle_);
        place->box()->addWidget(row);
        connect(locationToggle_, &QCheckBox::toggled, this, [this](bool on) { prefs_.setWeatherUseLocation(on); });
    }
    {
        deniedRow_ = new QWidget;
        auto* layout = rowLayout(deniedRow_);
        layout->addWidget(
            label(QStringLiteral("BrimletBrimlet isn't allowed to use your location."), Theme::secondary()));
        layout->addStretch(1);
        auto* open = button(QStringLiteral("Open Privacy Settings"));
        layout->addWidget(open);
        place->box()->addWidget(deniedRow_);
        connect(open, &QPushButton::clicked, this, [] { SystemSettings::open("Privacy_LocationServices"); });
    }
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        placeTitle_ = label(QString(), Qt::white);
        layout->addWidget(placeTitle_);
        layout->addStretch(1);
        placeValue_ = label(QString(), Theme::secondary());
        layout->addWidget(placeValue_);
        place->box()->addWidget(row);
    }
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        query_ = new QLineEdit(row);
        query_->setPlaceholderText(QStringLiteral("Search for a city"));
        query_->setStyleSheet(
            QStringLiteral("QLineEdit { color: white; background: rgba(255,255,255,0.08); border: 1px solid "
                           "rgba(255,255,255,0.12); border-radius: 6px; padding: 4px 8px; font-size: 13px; }"
                           "QLineEdit:focus { border-color: #0a84ff; }"));
        layout->addWidget(query_, 1);
        searching_ = spinner();
        layout->addWidget(searching_);
        searchButton_ = button(QStringLiteral("Search"));
        layout->addWidget(searchButton_);
        place->box()->addWidget(row);
        connect(query_, &QLineEdit::returnPressed, this, &WeatherSettingsPane::runSearch);
        connect(searchButton_, &QPushButton::clicked, this, &WeatherSettingsPane::runSearch);
        connect(query_, &QLineEdit::textChanged, this, [this] { sync(); });
    }
    auto* results = new QWidget;
    resultsBox_ = new QVBoxLayout(results);
    resultsBox_->setContentsMargins(6, 0, 6, 4);
    resultsBox_->setSpacing(0);
    place->box()->addWidget(results);
    column->addWidget(place);
    column->addSpacing(10);

    // Section 3: status, credit and the privacy note.
    auto* about = new Group(this);
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        status_ = label(QString(), Theme::secondary());
        layout->addWidget(status_);
        error_ = label(QString(), PanelStyle::systemOrange());
        error_->setWordWrap(true);
        layout->addWidget(error_, 1);
        layout->addStretch(0);
        loading_ = spinner();
        layout->addWidget(loading_);
        refreshButton_ = button(QStringLiteral("Refresh"));
        layout->addWidget(refreshButton_);
        about->box()->addWidget(row);
        connect(refreshButton_, &QPushButton::clicked, this, [this] { weather_.refresh(true); });
    }
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        auto* link = new QLabel;
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        link->setFont(PanelStyle::font(11));
        link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#4aa3ff; text-decoration:none;\">Weather data by "
                                     "Open-Meteo (CC BY 4.0)</a>")
                          .arg(QString::fromLatin1(creditAddress.data(), static_cast<int>(creditAddress.size()))));
        layout->addWidget(link);
        layout->addStretch(1);
        about->box()->addWidget(row);
    }
    {
        auto* row = new QWidget;
        auto* layout = rowLayout(row);
        auto* note = label(QStringLiteral("A forecast sends only coordinates, rounded to about a kilometre, to "
                                          "Open-Meteo, and only while the widget is on the Reva. A city search "
                                          "sends the name you type."),
                           Theme::secondary(), 11);
        note->setWordWrap(true);
        layout->addWidget(note, 1);
        about->box()->addWidget(row);
    }
    column->addWidget(about);
    column->addStretch(1);

    auto later = [this] { QTimer::singleShot(0, this, [this] { sync(); }); };
    subscriptions_.push_back(prefs_.homeWidgetsChanged().subscribe([=](const std::vector<HomeWidget>&) { later(); }));
    subscriptions_.push_back(prefs_.weatherUseLocationChanged().subscribe([=](const bool&) { later(); }));
    subscriptions_.push_back(
        prefs_.weatherPlaceChanged().subscribe([=](const std::optional<WeatherPlace>&) { later(); }));
    subscriptions_.push_back(prefs_.weatherUnitChanged().subscribe([=](const WeatherUnitChoice&) { later(); }));
    connect(&weather_, &WeatherService::changed, this, [this] {
        syncResults();
        sync();
    });
    syncResults();
    sync();
}

void WeatherSettingsPane::runSearch() {
    weather_.search(query_->text().toStdString());
}

void WeatherSettingsPane::sync() {
    {
        QSignalBlocker a(widgetToggle_), b(locationToggle_), c(unitPicker_);
        widgetToggle_->setChecked(weather_.isEnabled());
        locationToggle_->setChecked(prefs_.weatherUseLocation());
        unitPicker_->setCurrentIndex(static_cast<int>(prefs_.weatherUnit()));
    }
    bool useLocation = prefs_.weatherUseLocation();
    deniedRow_->setVisible(useLocation && weather_.locationDenied());
    placeTitle_->setText(useLocation ? QStringLiteral("Otherwise") : QStringLiteral("City"));
    const auto& place = prefs_.weatherPlace();
    placeValue_->setText(place ? QString::fromStdString(place->displayName()) : QStringLiteral("None"));

    std::string trimmed = Text::trimmed(query_->text().toStdString(), Text::TrimSet::whitespace);
    searchButton_->setEnabled(Text::graphemeCount(trimmed) >= 2);
    searching_->setVisible(weather_.isSearching());

    const auto& report = weather_.report();
    status_->setVisible(report.has_value());
    if (report) status_->setText(QStringLiteral("Updated ") + QString::fromStdString(time_.format(report->fetchedAt)));
    const auto& error = weather_.errorText();
    error_->setVisible(error.has_value());
    if (error) error_->setText(QString::fromStdString(*error));
    loading_->setVisible(weather_.isLoading());
    refreshButton_->setEnabled(weather_.isConfigured() && weather_.isEnabled());
    QWidget::update();
}

void WeatherSettingsPane::syncResults() {
    for (QWidget* row : resultRows_) row->deleteLater();
    resultRows_.clear();
    for (const WeatherPlace& place : weather_.searchResults()) {
        auto* row = new HoverRowButton(6);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 5, 8, 5);
        layout->addWidget(label(QString::fromStdString(place.displayName()), Qt::white));
        layout->addStretch(1);
        auto* coords = label(coordinates(place.latitude, place.longitude), Theme::secondary(), 11);
        layout->addWidget(coords);
        connect(row, &QAbstractButton::clicked, this, [this, place] {
            weather_.choose(place);
            query_->clear();
        });
        resultsBox_->addWidget(row);
        resultRows_.push_back(row);
    }
    resultsBox_->parentWidget()->setVisible(!resultRows_.empty());
}

void WeatherSettingsPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(28, 28, 30));
}

}  // namespace brimlet
