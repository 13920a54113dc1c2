// A column descriptor of a table: caption, value kind, widths, key order,
// visibility and screen position; converts values between their forms.
#pragma once
#include <string>
#include <string_view>

class CTHeader;
class CEnumData;

// The widest value a column pads or cuts its values to, in characters: a
// server's description may declare any width, but no window column shows
// more characters than it has pixels (32767), so a wider one is taken at
// this and no value costs more than a screen can show.
inline constexpr int kMostValueWidth = 32767;

class CTColumn {
public:
    explicit CTColumn(CTHeader* header = nullptr) : m_header(header) {}
    virtual ~CTColumn() = default;
    CTColumn(const CTColumn&) = delete;
    CTColumn& operator=(const CTColumn&) = delete;

    int GetKind() const { return m_kind; }
    void SetKind(int kind);
    int GetFlags() const { return m_flags; }
    void SetFlags(int flags);
    int GetWidth() const { return m_width; }
    // Taken within kMostValueWidth.
    void SetWidth(int width);
    int GetKeyOrder() const { return m_keyOrder; }
    void SetKeyOrder(int order);
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible);
    int GetPosition() const { return m_position; }
    void SetPosition(int position);
    int GetPixelWidth() const { return m_pixelWidth; }
    void SetPixelWidth(int width);
    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(std::string_view caption);
    // The server's type designation: its type code or an enumeration name.
    const std::string& GetText2() const { return m_typeText; }
    void SetText2(std::string_view typeText);
    CEnumData* GetEnumData() const { return m_enumData; }
    void SetEnumData(CEnumData* data);
    int GetDecimals() const { return m_decimals; }
    void SetDecimals(int decimals) { m_decimals = decimals; }  // never marks
    int IncrementPosition();
    // The server stopped sending the column (a new session's description
    // left it out): it stays in the header, empty, so that every index into
    // the header keeps meaning the column it meant, until a description
    // names it again.
    bool IsDeparted() const { return m_departed; }
    void SetDeparted(bool departed) { m_departed = departed; }

    bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    CTHeader* GetHeader() const { return m_header; }

    // Copies every attribute but the header, marking as the setters do, then
    // the decimals and the changed flag itself.
    void CopyFrom(const CTColumn& other);

    // Typed or display text to the stored form (in place); false when a
    // lookup fails. decimals: the row's decimals.
    bool ParseValue(std::string& text, int decimals) const;
    // Stored form to display form; kind 12 without a dictionary leaves out untouched.
    void DecodeValue(std::string& out, std::string_view stored, int decimals) const;
    // The fixed-width form (in place), normalized for keys and comparisons
    // when normalize is true.
    void FormatValue(std::string& text, bool normalize, int decimals) const;

private:
    void MarkChanged();
    template <class T>
    void Assign(T& member, T value)
    {
        if (member != value) {
            member = value;
            MarkChanged();
        }
    }

    int m_changed = 1;
    CTHeader* m_header = nullptr;
    std::string m_caption;
    int m_kind = 0;
    int m_flags = 0;
    int m_width = 0;
    int m_keyOrder = -1;
    int m_visible = 1;
    int m_position = -1;
    int m_pixelWidth = -1;
    std::string m_typeText;
    CEnumData* m_enumData = nullptr;
    int m_decimals = -1;
    bool m_departed = false;
};
