import QtQuick
import QtTest
import Dorvanex.Ui

TestCase {
    name: "Format"

    function test_money_data() {
        return [
            { tag: "million", value: 1500000, money: "1.500.000đ", short: "1.500k" },
            { tag: "zero", value: 0, money: "0đ", short: "0đ" },
            { tag: "negative", value: -2000000, money: "-2.000.000đ", short: "-2 tr" },
            { tag: "thousands", value: 350000, money: "350.000đ", short: "350k" },
        ]
    }

    function test_money(data) {
        compare(Format.moneyText(data.value), data.money)
        compare(Format.shortMoney(data.value), data.short)
    }

    function test_dates() {
        const day = new Date(2025, 2, 5)
        compare(Format.dateKey(day), "2025-03-05")
        compare(Format.shortDate(day), "05/03/2025")
        compare(Format.weekdayName(day), "Thứ Tư")
    }

    function test_search() {
        compare(Format.foldForSearch("  Đội Thợ Điện "), "doi tho dien")
        verify(Format.searchMatches("Nhà Kho Bình Dương", "binh duong"))
        verify(!Format.searchMatches("Nhà Kho", "xuong"))
        compare(Format.numberText(1234.5), "1.234,5")
    }
}
