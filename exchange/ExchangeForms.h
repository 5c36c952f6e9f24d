#pragma once
// Registers the data-exchange forms by name (导入查空 and the import dialogs).
void RegisterExchangeForms();
