// An over-long text is refused naming its field as the windows caption it.
#include "core/tables/field_captions.h"

#include <gtest/gtest.h>

#include "core/tables/record.h"

namespace durafin::tables {
namespace {

std::string refusal(const TableDef& t, const char* field, const std::string& text) {
    try {
        check_fits(t, field, text);
    } catch (const FieldValueError& e) {
        return e.what();
    }
    return "";
}

TEST(FieldCaptions, AnOverLongTextNamesItsFieldsCaption) {
    const struct {
        const char *table, *field, *text, *refused;
    } cases[] = {
        {"tr2", "ZJZH", "555012345678", "资金帐号最多8个字符(汉字占两个): \"555012345678\"太长"},
        {"zh_bi", "Zjzh", "555012345678", "资金帐号最多8个字符(汉字占两个): \"555012345678\"太长"},
        {"fund2", "NAME", "欧阳春花", "姓名最多6个字符(汉字占两个): \"欧阳春花\"太长"},  // 8 bytes
        {"bi", "Name", "人民币元", "货币名最多6个字符(汉字占两个): \"人民币元\"太长"},
        {"tr2", "ZJZH", "12345678", ""},  // exactly the width
        {"fund2", "NAME", "欧阳春", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        EXPECT_EQ(refusal(table_def(c.table), c.field, c.text), c.refused);
    }
    // A field no window names keeps its stored name.
    const TableDef odd{"odd", "odd.dbf", Alias::Wsp, {{"XYZ", FieldType::Text, 2}}, {}, ""};
    EXPECT_EQ(field_caption(odd, odd.fields[0]), "odd.dbf.XYZ");
}

}  // namespace
}  // namespace durafin::tables
