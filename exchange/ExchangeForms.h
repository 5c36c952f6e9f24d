#pragma once
// Registers the data-exchange forms by name: 导入查空 and the import dialogs, the period reports
// frmSellDcheck and frmSellDcheck001, the date-range dialogs and frmRegister05gl.
void RegisterExchangeForms();
