import QtQuick

// Keeps a ListView's or GridView's header where the user sees it. The views
// keep their first row in place and move the header up or down when its
// height changes, so a header that grows (a read file's result, a line
// that appears) would scroll the screen by as much. While the top of the
// view shows the header, this puts the header's top back where it was;
// when the view shows the rows, nothing moves.
QtObject {
    id: anchor

    required property Flickable view

    // Where the top of the view is, measured from the header's top, and the
    // header's place as last seen.
    property real depth: 0
    property real headerTop: NaN
    property real headerHeight: 0

    function note() {
        const header = view.headerItem
        headerTop = header ? header.y : NaN
        headerHeight = header ? header.height : 0
        depth = header ? view.contentY - header.y : 0
    }

    readonly property Connections headerMoves: Connections {
        target: anchor.view.headerItem
        // The view moves its header after the height has changed; by then it
        // may have moved its content too, so the depth noted before counts.
        function onYChanged() {
            const header = anchor.view.headerItem
            const showedHeader = anchor.depth < anchor.headerHeight
            const depth = anchor.depth
            anchor.headerTop = header.y
            anchor.headerHeight = header.height
            if (showedHeader)
                anchor.view.contentY = header.y + depth
            anchor.depth = anchor.view.contentY - header.y
        }
    }

    readonly property Connections viewMoves: Connections {
        target: anchor.view
        function onHeaderItemChanged() { anchor.note() }
        // Scrolling by the user or the program; a move in the middle of a
        // header change is not one.
        function onContentYChanged() {
            const header = anchor.view.headerItem
            if (header && header.y === anchor.headerTop && header.height === anchor.headerHeight)
                anchor.depth = anchor.view.contentY - header.y
        }
    }

    Component.onCompleted: note()
}
