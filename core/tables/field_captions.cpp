/*
 * Maps a table's field to the caption shown for it. A caption set for that one table wins over a
 * caption shared by all tables, and a field in neither map falls back to its file and stored name.
 * Both lookups use the field name in upper ASCII case, while table names in the per-table map are
 * matched exactly as stored in TableDef.
 */
#include "core/tables/field_captions.h"

#include <map>
#include <utility>

#include "core/common/text.h"

namespace durafin::tables {

namespace {

// Captions by field name (upper case), the same in every table that has the field.
const std::map<std::string, std::string>& common_captions() {
    // Built once, on the first call, and kept for the rest of the program; C++11 initializes a
    // function-local static only once, even with several threads.
    static const std::map<std::string, std::string> captions{
        {"QSDM", "券商代码"},
        {"QS", "券商"},
        {"ZJZH", "资金帐号"},
        {"GDDM", "股东代码"},
        {"WTH", "委托号"},
        {"CJ_DH", "成交单号"},
        {"CODE", "代码"},
        {"NAME", "名称"},
        {"LX", "类型码"},
        {"LXM", "类型名"},
        {"NOTE", "注释"},
        {"CODE1", "起始代码"},
        {"CODE2", "终止代码"},
        {"PYCODE", "拼音代码"},
        {"XABC", "投资类型"},
        {"B1", "标记"},
        {"YJZ", "介绍人"},
        {"TEL", "电话"},
        {"TEL2", "BB,Fax,Email"},
        {"PC", "邮码"},
        {"ADDR", "地址"},
        {"BICODE", "货币代码"},
        {"SPH", "类型"},
        {"AMT1", "原有数"},
        {"AMT2", "增加数"},
        {"AMT12", "现有数"},
        {"HQCODE", "软件码"},
        {"HQNAME", "软件名"},
        {"PATH", "路径"},
        {"SHSUBPATH", "沪市K线相对路径"},
        {"SZSUBPATH", "深市K线相对路径"},
        {"SHHEAD", "沪市K线文件前缀"},
        {"SZHEAD", "深市K线文件前缀"},
        {"TAIL", "K线文件后缀"},
        {"TYPE", "价格数据类型"},
        {"SHSUBTAB", "沪市代码表路径"},
        {"SZSUBTAB", "深市代码表路径"},
        {"SHCODEFILE", "沪市代码表文件名"},
        {"SZCODEFILE", "深市代码表文件名"},
        {"WTRJ", "委托软件"},
        {"USER_NAME", "管理帐户名"},
        {"USER_PASSWORD", "口令"},
        {"SUBDIR", "数据子目录"},
        {"PARA", "参数"},
    };
    return captions;
}

// Where one table names a field otherwise: the investors' names, the currencies.
const std::map<std::pair<std::string, std::string>, std::string>& table_captions() {
    // Keyed by table name exactly as TableDef spells it, so "bi" must equal table.name character
    // for character; only the field half of the key is upper case.
    static const std::map<std::pair<std::string, std::string>, std::string> captions{
        {{"fund2", "NAME"}, "姓名"},     {{"tich", "NAME"}, "姓名"},        {{"addr", "NAME"}, "姓名"},
        {{"bi", "CODE"}, "货币代码"},    {{"bi", "NAME"}, "货币名"},        {{"tzlx", "NOTE"}, "类型及说明"},
        {{"wt_path", "NAME"}, "程序名"}, {{"parameter", "NAME"}, "参数名"},
    };
    return captions;
}

}  // namespace

std::string field_caption(const TableDef& table, const FieldDef& field) {
    const std::string name = to_upper_ascii(field.name);
    if (auto own = table_captions().find({table.name, name}); own != table_captions().end()) return own->second;
    if (auto common = common_captions().find(name); common != common_captions().end()) return common->second;
    // The fallback keeps the field's own spelling, not the upper-cased one: a field spelled "Zjzh"
    // in a table whose file is "tr2.dbf" gives "tr2.dbf.Zjzh".
    return table.file + "." + field.name;
}

}  // namespace durafin::tables
