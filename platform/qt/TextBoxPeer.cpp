#include <kolvex/qt/internal/TextBoxPeer.h>

#include <QApplication>
#include <QPalette>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

TextBoxPeer::TextBoxPeer(QtBackend& p_oBackend, forms::TextBox& p_txt, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_txt, new QLineEdit(p_wParent)), m_txt(p_txt),
      m_wEdit(static_cast<QLineEdit*>(Widget())) {
    // textEdited, unlike textChanged, stays silent on setText, so ApplyOwn's writes do not come
    // back as user edits.
    QObject::connect(m_wEdit, &QLineEdit::textEdited, Context(), [this](const QString& p_s) {
        if (Applying()) {
            return;
        }
        forms::TextBox& txt = m_txt;
        bool taken = false;
        if (User([&] { taken = txt.UserSetText(FromQString(p_s)); }) && !taken) {
            Apply("Text"); // refused: the box shows the run time's text again
        }
    });
}

bool TextBoxPeer::TypedKey(int16_t p_nKeyAscii) {
    // The KeyPress handler sees the key first; the editing itself is Qt's (at the cursor).
    int16_t key = p_nKeyAscii;
    forms::Control& ctl = GetControl();
    if (!User([&] { ctl.Control::KeyPress(key); })) {
        return true;
    }
    if (key == p_nKeyAscii) {
        return false;
    }
    // A handler that turns 'a' (97) into 'A' (65) gets the 'A' inserted here, and answering true
    // keeps Qt from adding the 'a'. A key changed to 0 inserts nothing.
    if (key >= 32 && m_txt.Locked() == 0 && m_txt.Enabled() != 0) {
        m_wEdit->insert(QString(QChar(static_cast<char16_t>(key))));
        forms::TextBox& txt = m_txt;
        QString now = m_wEdit->text();
        User([&] { txt.UserSetText(FromQString(now)); });
    }
    return true;
}

void TextBoxPeer::ApplyOwn(std::string_view p_sSetting) {
    bool all = p_sSetting.empty();
    if ((all || p_sSetting == "Text") && m_wEdit->text() != ToQString(m_txt.Text())) {
        m_wEdit->setText(ToQString(m_txt.Text()));
    }
    if (all || p_sSetting == "Locked") {
        m_wEdit->setReadOnly(m_txt.Locked() != 0);
    }
    if (all || p_sSetting == "Locked" || p_sSetting == "BackColor") {
        ApplyLook();
    }
}

void TextBoxPeer::ApplyLook() {
    const QColor chosen = ColorOf(m_txt.BackColor());
    if (m_txt.Locked() != 0) {
        // A locked box looks read only: its own colour (the window's grey for one not known
        // here) and a plain edge, with no focus ring inviting typing that does nothing.
        const QPalette& app = QApplication::palette();
        const QColor back = chosen.isValid() ? chosen : app.color(QPalette::Window);
        m_wEdit->setStyleSheet(
            QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; border-radius: 2px; }")
                .arg(back.name(), app.color(QPalette::Window).darker(140).name()));
        return;
    }
    m_wEdit->setStyleSheet(QString());
    QPalette pal = m_wEdit->palette();
    pal.setColor(QPalette::Base, chosen.isValid() ? chosen : QApplication::palette().color(QPalette::Base));
    m_wEdit->setPalette(pal);
}

} // namespace kx::qt
