import QtQuick
import QtTest
import Dorvanex.TestSupport

// Run by the qml_failing_step test, which expects the first case to fail with
// the statement's error and the program to go on to the next one and end
// normally.
TestCase {
    name: "FailingStep"

    function test_1_uncaught() {
        TestSupport.exec("DELETE FROM no_such_table")
        verify(true)
    }

    function test_2_next() {
        compare(TestSupport.scalar("SELECT 6 * 7"), 42)
    }
}
