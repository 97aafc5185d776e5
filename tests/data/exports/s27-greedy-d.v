// s27: 6 states in 3-bit codes on D flip-flops, written by tcoder-cli.
// y follows x and the state q; each rising edge of clk takes q to the next state,
// or with rst to the reset state. Where no row gives the next state q holds, an
// output no row sets is 0, and rows that overlap add up (or).
module s27 (
    input clk,
    input rst, // synchronous, active high: to the reset state
    input [3:0] x, // x[3] is an input cube's first column
    output reg [0:0] y // y[0] is an output cube's first column
);
    // The states' codes, q[2] a code's first character.
    localparam [2:0] S_000 = 3'b001; // state 1, 000, the reset state
    localparam [2:0] S_001 = 3'b101; // state 2, 001
    localparam [2:0] S_101 = 3'b011; // state 3, 101
    localparam [2:0] S_100 = 3'b000; // state 4, 100
    localparam [2:0] S_010 = 3'b100; // state 5, 010
    localparam [2:0] S_011 = 3'b110; // state 6, 011

    reg [2:0] q = S_000;
    reg [2:0] d; // the D flip-flops' inputs: the next code
    reg known; // a row gives the next state

    always @* begin
        d = 3'b000;
        known = 1'b0;
        y = 1'b0;
        case (q)
        S_000: begin
            if ((x & 4'b1110) == 4'b0100) begin // 010- 000 001 1
                known = 1'b1;
                d = d | S_001;
                y = y | 1'b1;
            end
            if ((x & 4'b1110) == 4'b0110) begin // 011- 000 000 1
                known = 1'b1;
                d = d | S_000;
                y = y | 1'b1;
            end
            if ((x & 4'b1110) == 4'b1100) begin // 110- 000 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
            if ((x & 4'b1110) == 4'b1110) begin // 111- 000 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
            if ((x & 4'b1101) == 4'b1000) begin // 10-0 000 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
            if ((x & 4'b1101) == 4'b0000) begin // 00-0 000 000 1
                known = 1'b1;
                d = d | S_000;
                y = y | 1'b1;
            end
            if ((x & 4'b0101) == 4'b0001) begin // -0-1 000 010 0
                known = 1'b1;
                d = d | S_010;
            end
        end
        S_001: begin
            if ((x & 4'b1010) == 4'b0000) begin // 0-0- 001 001 1
                known = 1'b1;
                d = d | S_001;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b0010) begin // 0-1- 001 000 1
                known = 1'b1;
                d = d | S_000;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b1000) begin // 1-0- 001 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b1010) begin // 1-1- 001 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
        end
        S_101: begin
            if ((x & 4'b1010) == 4'b0000) begin // 0-0- 101 001 1
                known = 1'b1;
                d = d | S_001;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b0010) begin // 0-1- 101 000 1
                known = 1'b1;
                d = d | S_000;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b1000) begin // 1-0- 101 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b1010) begin // 1-1- 101 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
        end
        S_100: begin
            if ((x & 4'b1110) == 4'b0100) begin // 010- 100 001 1
                known = 1'b1;
                d = d | S_001;
                y = y | 1'b1;
            end
            if ((x & 4'b1110) == 4'b0110) begin // 011- 100 000 1
                known = 1'b1;
                d = d | S_000;
                y = y | 1'b1;
            end
            if ((x & 4'b1100) == 4'b0000) begin // 00-- 100 000 1
                known = 1'b1;
                d = d | S_000;
                y = y | 1'b1;
            end
            if ((x & 4'b1110) == 4'b1110) begin // 111- 100 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
            if ((x & 4'b1110) == 4'b1100) begin // 110- 100 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
            if ((x & 4'b1100) == 4'b1000) begin // 10-- 100 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
        end
        S_010: begin
            if ((x & 4'b1010) == 4'b0010) begin // 0-1- 010 010 0
                known = 1'b1;
                d = d | S_010;
            end
            if ((x & 4'b1110) == 4'b0000) begin // 000- 010 010 0
                known = 1'b1;
                d = d | S_010;
            end
            if ((x & 4'b1110) == 4'b0100) begin // 010- 010 011 0
                known = 1'b1;
                d = d | S_011;
            end
            if (x == 4'b1101) begin // 1101 010 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
            if (x == 4'b1111) begin // 1111 010 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
            if ((x & 4'b1101) == 4'b1001) begin // 10-1 010 010 0
                known = 1'b1;
                d = d | S_010;
            end
            if (x == 4'b1100) begin // 1100 010 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
            if (x == 4'b1110) begin // 1110 010 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
            if ((x & 4'b1101) == 4'b1000) begin // 10-0 010 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
        end
        S_011: begin
            if ((x & 4'b1010) == 4'b0000) begin // 0-0- 011 011 0
                known = 1'b1;
                d = d | S_011;
            end
            if ((x & 4'b1010) == 4'b0010) begin // 0-1- 011 010 0
                known = 1'b1;
                d = d | S_010;
            end
            if ((x & 4'b1010) == 4'b1010) begin // 1-1- 011 100 1
                known = 1'b1;
                d = d | S_100;
                y = y | 1'b1;
            end
            if ((x & 4'b1010) == 4'b1000) begin // 1-0- 011 101 1
                known = 1'b1;
                d = d | S_101;
                y = y | 1'b1;
            end
        end
        default: ; // a code no state has
        endcase
    end

    always @(posedge clk)
        if (rst)
            q <= S_000;
        else if (known)
            q <= d;
endmodule
