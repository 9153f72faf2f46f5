/*
 * Lays out the reward dialog: four labelled figures in a form above "确定" and "放弃", which accept
 * and reject the dialog. Each figure's label gets an object name, so figure() can find it again by
 * that name.
 */
#include "app/fund/reward_window.h"
#include "app/shell/help_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/display.h"

namespace durafin::app {

TForm_reward::TForm_reward(const fund::Reward& reward, QWidget* parent) : QDialog(parent) {
    setObjectName("TForm_reward");
    set_help_topic(this, "fund");
    setWindowTitle("奖励");
    auto* form = new QFormLayout;
    auto figure = [&](const char* caption, const char* name, const std::string& text) {
        auto* l = new QLabel(QString::fromStdString(text));
        l->setObjectName(name);
        form->addRow(caption, l);
    };
    figure("投资人:", "name", reward.name);
    figure("撤资金额:", "amount", show_money(reward.amount));
    figure("提成:", "commission", show_money(reward.commission));
    // With no reward value, the label stays empty and "确定" stays disabled below, so the dialog can
    // only be rejected.
    figure("奖励:", "reward", reward.reward ? show_money(*reward.reward) : "");
    confirm_ = new QPushButton("确定");
    confirm_->setObjectName("confirm");
    confirm_->setEnabled(reward.reward.has_value());
    auto* cancel = new QPushButton("放弃");
    cancel->setObjectName("cancel");
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

QString TForm_reward::figure(const char* name) const {
    auto* l = findChild<QLabel*>(name);
    // An unknown name yields an empty QString, the same text as an empty reward label.
    return l ? l->text() : QString();
}

}  // namespace durafin::app
