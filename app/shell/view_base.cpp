/*
 * Sends the page's stored Apply flag on show events, including those after restoring a minimised
 * window.
 */
#include "shell/view_base.h"

CViewBase::CViewBase(uint32_t pageBit, bool setsApplyButton, QWidget* parent)
    : QWidget(parent), m_pageBit(pageBit), m_setsApplyButton(setsApplyButton) {}

void CViewBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_setsApplyButton) emit applyButtonRequested(m_hasSettingsToApply);
}
