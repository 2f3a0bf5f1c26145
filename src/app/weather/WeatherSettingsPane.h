#pragma once

#include <vector>

#include "app/kit/SettingsForm.h"
#include "core/settings/SettingTypes.h"
#include "core/text/Calendar.h"
#include "core/text/DateFormat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace brimlet {

class WeatherService;

// The Weather pane of the settings: the widget on the home tab, the unit,
// where the forecast comes from (this computer's location or a city found
// by name), the last update or failure with a refresh, and the credit.
class WeatherSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    static constexpr std::string_view creditAddress = "https://open-meteo.com/";

    // Times in `calendar`'s zone and locale.
    WeatherSettingsPane(Preferences& prefs, WeatherService& weather, QWidget* parent = nullptr,
                        const Calendar& calendar = Calendar::current());

    // The home widgets with the weather widget turned on (second place, or
    // alone) or off (every entry removed, the rest in order).
    static std::vector<HomeWidget> withWeather(std::vector<HomeWidget> widgets, bool on);

    QCheckBox* widgetToggle() const { return widgetToggle_; }
    QComboBox* unitPicker() const { return unitPicker_; }
    QCheckBox* locationToggle() const { return locationToggle_; }
    QWidget* deniedRow() const { return deniedRow_; }
    QLabel* placeTitle() const { return placeTitle_; }
    QLabel* placeValue() const { return placeValue_; }
    QLineEdit* queryField() const { return query_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* errorLabel() const { return error_; }
    // The result rows, in the service's order.
    const std::vector<QWidget*>& resultRows() const { return resultRows_; }

private:
    void syncResults();
    void runSearch();
    bool canSearch() const;

    WeatherService& weather_;
    DateFormat time_;
    QCheckBox* widgetToggle_ = nullptr;
    QComboBox* unitPicker_ = nullptr;
    QCheckBox* locationToggle_ = nullptr;
    QWidget* deniedRow_ = nullptr;
    QLabel* placeTitle_ = nullptr;
    QLabel* placeValue_ = nullptr;
    QLineEdit* query_ = nullptr;
    QProgressBar* searching_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QVBoxLayout* resultsBox_ = nullptr;
    std::vector<QWidget*> resultRows_;
    QLabel* status_ = nullptr;
    QLabel* error_ = nullptr;
    QProgressBar* loading_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
};

}  // namespace brimlet
