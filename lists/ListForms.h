#pragma once
// Registers the record lists by name (frmMerch整车输入, frmMerch, frmMerch作废, frmMerchEEE,
// frmMerch导入数据管理, frmMerchCCC with its editor 作废一至性证书, frmRegister04gl08,
// frmRegister04glAA, 修改打印证A) and the record binders of the editors linked into the program.
void RegisterListForms();
