import QtQuick
import QtTest
import Dorvanex.TestSupport

// A step of TestSupport that fails throws into the calling case a message that
// names the step and its cause; the program goes on with the next case. (A
// failure the case does not catch: failing_step/, run by qml_failing_step.)
TestCase {
    id: testCase
    name: "TestSupport"

    property int failedSteps: 0

    function thrownBy(step) {
        try {
            step()
        } catch (error) {
            return error.message
        }
        return null
    }

    function test_1_aFailingStepNamesItsCause_data() {
        return [
            { tag: "exec", step: () => TestSupport.exec("INSERT INTO no_such_table VALUES (1)"),
              says: ["TestSupport.exec(\"INSERT INTO no_such_table VALUES (1)\") failed: ", "no such table: no_such_table"] },
            { tag: "exec, bad grammar", step: () => TestSupport.exec("SELEC 1"),
              says: ["TestSupport.exec(\"SELEC 1\") failed: ", "near \"SELEC\": syntax error"] },
            { tag: "scalar", step: () => TestSupport.scalar("SELECT missing_column FROM projects"),
              says: ["TestSupport.scalar(\"SELECT missing_column FROM projects\") failed: ", "no such column: missing_column"] },
            // A folder where the copy should go: the copy is refused, not the program.
            { tag: "portable copy", step: () => TestSupport.makePortableCopy(TestSupport.scratchFolder()),
              says: ["TestSupport.makePortableCopy(\"" + TestSupport.scratchFolder() + "\") failed: "] },
        ]
    }
    function test_1_aFailingStepNamesItsCause(data) {
        const message = thrownBy(data.step)
        verify(message !== null, "the step failed without saying so")
        for (const part of data.says)
            verify(message.indexOf(part) >= 0, "\"" + part + "\" in: " + message)
        ++failedSteps
    }

    function test_2_theNextCasesStillRun() {
        compare(failedSteps, 4)
        // The database still answers.
        TestSupport.exec("CREATE TEMP TABLE still_here (x)")
        TestSupport.exec("INSERT INTO still_here VALUES (7)")
        compare(TestSupport.scalar("SELECT x FROM still_here"), 7)
        TestSupport.exec("DROP TABLE still_here")
    }
}
