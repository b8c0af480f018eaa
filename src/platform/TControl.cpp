/*
 * Applies bounds, tab order, hints, accessible names and scaling to the widget behind each
 * TControl.
 */
#include "TControl.h"

#include "MulDiv.h"
#include "QtEdge.h"

#include <algorithm>
#include <vector>

void TControl::SetBounds(int left, int top, int width, int height) {
    self_->setGeometry(left, top, width, height);
}

void TControl::SetAlign(TAlign align) { align_ = align; }

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
    // The focus chain of the window, in the order the controls ask for.
    std::vector<std::pair<int, QWidget*>> chain;
    // Each call rebuilds the whole chain from every ordered control in the window; stable sorting
    // keeps findChildren's order among equal orders.
    for (QWidget* w : self_->window()->findChildren<QWidget*>())
        if (auto* c = dynamic_cast<TControl*>(w); c && c->tabOrder_ >= 0)
            chain.emplace_back(c->tabOrder_, w);
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
}

void TControl::SetHint(const AnsiString& hint) {
    self_->setToolTip(ToQString(hint));
    self_->setToolTipDuration(2500);
}

void TControl::SetAccessibleName(const AnsiString& name) {
    self_->setAccessibleName(ToQString(name));
}

void TControl::ChangeScale(int m, int d) {
    const QRect r = self_->geometry();
    const int left = MulDiv(r.left(), m, d);
    const int top = MulDiv(r.top(), m, d);
    // Edges, not sizes, are scaled: a control at left 10, width 5 and a neighbour at left 15 share
    // edge 15, and both take MulDiv(15, m, d) for it.
    self_->setGeometry(left, top, MulDiv(r.left() + r.width(), m, d) - left,
                       MulDiv(r.top() + r.height(), m, d) - top);
}
