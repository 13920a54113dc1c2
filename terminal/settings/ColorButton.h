// A button painted in the colour it holds (0x00BBGGRR), or black with a
// white diagonal cross when the colour is "not used" (all bits set).
#pragma once
#include <QPushButton>
#include <cstdint>

namespace kestra::settings {

class CColorButton : public QPushButton {
public:
    explicit CColorButton(QWidget* parent = nullptr);
    std::uint32_t Color() const { return color_; }
    void SetColor(std::uint32_t color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_ = 0;
};

}  // namespace kestra::settings
